// A success or error badge with a coloured dot, for a yes/no fact.
import { Badge } from "./badge";
import { cn } from "../../lib/cn";

export function StatusBadge({ ok, label }: { ok: boolean; label: string }) {
  return (
    <Badge variant={ok ? "success" : "error"} className="gap-1.5">
      <span
        className={cn("size-1.5 rounded-full", ok ? "bg-success-foreground" : "bg-error-foreground")}
        aria-hidden
      />
      {label}
    </Badge>
  );
}
