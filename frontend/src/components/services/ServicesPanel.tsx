// Services tab: the counts, the failed services with their logs, and the table.
import type { ServicesInfo } from "../../types";
import { cn } from "../../lib/cn";
import { Badge } from "../ui/badge";
import { Card, CardContent, CardHeader, CardTitle } from "../ui/card";
import { Separator } from "../ui/separator";
import { ServicesTable } from "./ServicesTable";

export interface ServicesPanelProps {
  services: ServicesInfo;
  expanded: ReadonlySet<string>;
  onToggle: (name: string) => void;
}

export function ServicesPanel({ services, expanded, onToggle }: ServicesPanelProps) {
  return (
    <Card>
      <CardHeader className="pb-3">
        <div className="flex items-center gap-4">
          <CardTitle>Services</CardTitle>
          <div className="flex gap-3 text-sm">
            <span>
              <span className="text-muted-foreground">Total: </span>
              <span className="font-medium text-foreground">{services.total_count}</span>
            </span>
            <span>
              <span className="text-muted-foreground">Running: </span>
              <span className="font-medium text-success-foreground">{services.running_count}</span>
            </span>
            <span>
              <span className="text-muted-foreground">Failed: </span>
              <span
                data-testid="failed-count"
                className={cn(
                  "font-medium",
                  services.failed_count > 0 ? "text-error-foreground" : "text-foreground",
                )}
              >
                {services.failed_count}
              </span>
            </span>
          </div>
        </div>
      </CardHeader>
      <CardContent>
        {services.failed_units.length > 0 && (
          <>
            <h4 className="mb-2 text-sm font-medium text-error-foreground">Failed Services</h4>
            <div className="mb-4 flex flex-col gap-2">
              {services.failed_units.map((unit, i) => {
                const open = expanded.has(unit.name);
                return (
                  <Card key={i} className="border-error/30 bg-error/5">
                    <CardContent className="p-3">
                      <div
                        className="flex cursor-pointer items-center gap-2"
                        onClick={() => onToggle(unit.name)}
                      >
                        <span className="text-xs text-muted-foreground">{open ? "[-]" : "[+]"}</span>
                        <Badge variant="secondary" className="text-[10px]">
                          {unit.scope}
                        </Badge>
                        <span className="font-mono text-sm font-medium">{unit.name}</span>
                        <span className="min-w-0 truncate text-xs text-muted-foreground">{unit.description}</span>
                      </div>
                      {open && (
                        <pre className="mt-2 max-h-60 overflow-auto rounded bg-muted p-2 text-xs break-all whitespace-pre-wrap">
                          {unit.logs}
                        </pre>
                      )}
                    </CardContent>
                  </Card>
                );
              })}
            </div>
            <Separator className="my-4" />
          </>
        )}
        <ServicesTable units={services.units} />
      </CardContent>
    </Card>
  );
}
