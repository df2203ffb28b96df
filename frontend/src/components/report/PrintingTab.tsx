// Printing tab: the spooler, the printers and the print logs.
import type { PrintingInfo } from "../../types";
import { Badge } from "../ui/badge";
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from "../ui/collapsible";
import { Separator } from "../ui/separator";
import { StatusBadge } from "../ui/status-badge";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../ui/table";
import { BadgeRow, DetailsGrid, InfoRow, PreBox, SectionCard, SmallHeading } from "./common";

function LogSection({ title, lines, boxClass }: { title: string; lines: string[]; boxClass: string }) {
  return (
    <>
      <Separator className="my-3" />
      <Collapsible>
        <CollapsibleTrigger>{title}</CollapsibleTrigger>
        <CollapsibleContent>
          <PreBox className={boxClass}>{lines.join("\n")}</PreBox>
        </CollapsibleContent>
      </Collapsible>
    </>
  );
}

export function PrintingTab({ printing }: { printing: PrintingInfo }) {
  return (
    <SectionCard title="Printing">
      <BadgeRow>
        <StatusBadge
          ok={printing.spooler_running}
          label={printing.spooler_running ? "Spooler Running" : "Spooler Not Running"}
        />
      </BadgeRow>
      <DetailsGrid>
        <InfoRow label="Spooler Version" value={printing.spooler_version} />
        <InfoRow label="Default Printer" value={printing.default_printer} />
      </DetailsGrid>
      {printing.printers.length > 0 && (
        <>
          <Separator className="my-3" />
          <SmallHeading>Printers</SmallHeading>
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Name</TableHead>
                <TableHead>State</TableHead>
                <TableHead>Accepting</TableHead>
                <TableHead>URI</TableHead>
                <TableHead>Driver</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {printing.printers.map((p, i) => (
                <TableRow key={i}>
                  <TableCell className="font-medium">{p.name}</TableCell>
                  <TableCell>{p.state}</TableCell>
                  <TableCell>
                    <Badge variant={p.accepting ? "success" : "error"} className="text-[10px]">
                      {p.accepting ? "Yes" : "No"}
                    </Badge>
                  </TableCell>
                  <TableCell className="font-mono text-[10px]">{p.uri ?? "-"}</TableCell>
                  <TableCell>{p.driver ?? "-"}</TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </>
      )}
      {printing.recent_errors.length > 0 && (
        <LogSection
          title={`Recent Errors (${printing.recent_errors.length})`}
          lines={printing.recent_errors}
          boxClass="max-h-40"
        />
      )}
      {printing.error_log.length > 0 && (
        <LogSection
          title={`CUPS Error Log (${printing.error_log.length} lines)`}
          lines={printing.error_log}
          boxClass="max-h-60"
        />
      )}
      {printing.access_log.length > 0 && (
        <LogSection
          title={`CUPS Access Log (${printing.access_log.length} lines)`}
          lines={printing.access_log}
          boxClass="max-h-60"
        />
      )}
    </SectionCard>
  );
}
