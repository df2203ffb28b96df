// System tab: host and operating system.
import type { DiagnosticReport } from "../../types";
import { format_uptime } from "../../lib/format";
import { Separator } from "../ui/separator";
import { DetailsGrid, InfoRow, SectionCard } from "./common";

export function SystemTab({ report }: { report: DiagnosticReport }) {
  const s = report.system;
  return (
    <SectionCard title="System Information">
      <DetailsGrid>
        <InfoRow label="Hostname" value={s.hostname} />
        <InfoRow label="Operating System" value={s.os_name} />
        <InfoRow label="Version" value={s.os_version} />
        <InfoRow label="OS ID" value={s.os_id} />
        <InfoRow label="Kernel" value={s.kernel} />
        <InfoRow label="Architecture" value={s.architecture} />
        <InfoRow label="Uptime" value={format_uptime(s.uptime_secs)} />
      </DetailsGrid>
      <Separator className="my-3" />
      <p className="text-xs text-muted-foreground">
        Collected at: {report.collection_timestamp}
        {report.privileged ? " (elevated)" : " (standard user)"}
      </p>
    </SectionCard>
  );
}
