// Building blocks shared by the report's tabs.
import { createContext, type ReactNode } from "react";
import { cn } from "../../lib/cn";
import { Badge } from "../ui/badge";
import { Card, CardContent, CardHeader, CardTitle } from "../ui/card";
import { CopyValue } from "../ui/copy-value";
import { StatusBadge } from "../ui/status-badge";

export type DisplayMode = string;

// Made available to everything inside the report view.
export const DisplayModeContext = createContext<DisplayMode>("desktop");

export function InfoRow({ label, value }: { label: string; value: string | number | null | undefined }) {
  return (
    <div className="flex min-w-0 justify-between gap-4 py-1 text-sm">
      <span className="shrink-0 text-muted-foreground">{label}</span>
      <CopyValue value={value} className="min-w-0 text-right wrap-anywhere text-foreground" />
    </div>
  );
}

export function DetailsGrid({ children }: { children: ReactNode }) {
  return <div className="grid grid-cols-1 gap-x-8 sm:grid-cols-2">{children}</div>;
}

export function SectionCard({
  title,
  titleClassName,
  children,
}: {
  title: ReactNode;
  titleClassName?: string;
  children: ReactNode;
}) {
  return (
    <Card>
      <CardHeader className="pb-3">
        <CardTitle className={titleClassName}>{title}</CardTitle>
      </CardHeader>
      <CardContent>{children}</CardContent>
    </Card>
  );
}

export function SmallHeading({ children, className }: { children: ReactNode; className?: string }) {
  return <h4 className={cn("mb-2 text-sm font-medium", className)}>{children}</h4>;
}

export function BadgeRow({ children }: { children: ReactNode }) {
  return <div className="mb-3 flex flex-wrap gap-2">{children}</div>;
}

export function AvailabilityBadge({
  status,
  label,
  unavailableLabel = "Not available",
}: {
  status: boolean | null | undefined;
  label: string;
  unavailableLabel?: string;
}) {
  if (status === null || status === undefined) {
    return (
      <Badge variant="secondary" className="gap-1.5">
        <span className="size-1.5 rounded-full bg-muted-foreground" aria-hidden />
        {label}: {unavailableLabel}
      </Badge>
    );
  }
  return <StatusBadge ok={status} label={label} />;
}

export function PreBox({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <pre
      className={cn(
        "mt-2 overflow-auto rounded bg-muted p-2 font-mono text-xs break-all whitespace-pre-wrap",
        className,
      )}
    >
      {children}
    </pre>
  );
}
