// Warnings tab: the collectors that failed during the run.
import type { CollectorError } from "../../types";
import { Badge } from "../ui/badge";
import { SectionCard } from "./common";

export function WarningsTab({ errors }: { errors: CollectorError[] }) {
  return (
    <SectionCard title="Collection Warnings">
      {errors.map((e, i) => (
        <div key={i} className="flex items-center gap-4 py-1 text-sm">
          <Badge variant="warning">{e.module}</Badge>
          <span className="text-muted-foreground">{e.message}</span>
        </div>
      ))}
    </SectionCard>
  );
}
