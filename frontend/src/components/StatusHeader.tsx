// The header card: support code, connection status and any error.
import type { ConnectionStatus } from "../types";
import { connectionBadge } from "../lib/live-state";
import { cn } from "../lib/cn";
import { Badge } from "./ui/badge";
import { Card, CardContent } from "./ui/card";
import { CopyValue } from "./ui/copy-value";

export interface StatusHeaderProps {
  code: string | null;
  status: ConnectionStatus | null;
  loading: boolean;
  error: string | null;
}

export function StatusHeader({ code, status, loading, error }: StatusHeaderProps) {
  const badge = connectionBadge(loading, status);
  return (
    <Card className="mb-4">
      <CardContent className="p-4">
        <div className="flex flex-wrap items-center gap-6">
          <div>
            <div className="mb-1 text-xs text-muted-foreground">Support Code</div>
            <CopyValue
              value={code ?? "------"}
              className="font-mono text-3xl font-bold tracking-[4px] text-foreground"
            />
          </div>
          <div>
            <div className="mb-1 text-xs text-muted-foreground">Connection Status</div>
            <Badge variant={badge.variant} className="gap-1.5" data-testid="connection-status">
              <span className={cn("size-2 rounded-full bg-current")} aria-hidden />
              {badge.text}
            </Badge>
          </div>
        </div>
        {error && (
          <Badge variant="error" className="mt-2">
            {error}
          </Badge>
        )}
      </CardContent>
    </Card>
  );
}
