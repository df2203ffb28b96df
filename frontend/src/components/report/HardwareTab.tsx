// Hardware tab: processor, memory, disks, PCI and USB devices.
import type { HardwareInfo } from "../../types";
import { num } from "../../lib/format";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../ui/table";
import { DetailsGrid, InfoRow, SectionCard } from "./common";

export function HardwareTab({ hardware }: { hardware: HardwareInfo }) {
  const { cpu, memory, disks, pci_devices, usb_devices } = hardware;
  return (
    <div className="flex flex-col gap-4">
      <SectionCard title="CPU">
        <DetailsGrid>
          <InfoRow label="Model" value={cpu.model} />
          <InfoRow label="Cores / Threads" value={`${cpu.cores} / ${cpu.threads}`} />
          <InfoRow label="Frequency" value={`${cpu.frequency_mhz} MHz`} />
        </DetailsGrid>
      </SectionCard>
      <SectionCard title="Memory">
        <DetailsGrid>
          <InfoRow label="Total" value={`${memory.total_mb} MB`} />
          <InfoRow label="Used" value={`${memory.used_mb} MB`} />
          <InfoRow label="Available" value={`${memory.available_mb} MB`} />
          <InfoRow label="Swap" value={`${memory.swap_used_mb} / ${memory.swap_total_mb} MB`} />
        </DetailsGrid>
      </SectionCard>
      {disks.length > 0 && (
        <SectionCard title="Disks">
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Name</TableHead>
                <TableHead>Mount</TableHead>
                <TableHead>FS</TableHead>
                <TableHead className="text-right">Total</TableHead>
                <TableHead className="text-right">Used</TableHead>
                <TableHead className="text-right">Avail</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {disks.map((d, i) => (
                <TableRow key={i}>
                  <TableCell>{d.name}</TableCell>
                  <TableCell className="font-mono">{d.mount_point}</TableCell>
                  <TableCell>{d.fs_type}</TableCell>
                  <TableCell className="text-right">{num(d.total_gb)} GB</TableCell>
                  <TableCell className="text-right">{num(d.used_gb)} GB</TableCell>
                  <TableCell className="text-right">{num(d.available_gb)} GB</TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </SectionCard>
      )}
      {pci_devices.length > 0 && (
        <SectionCard title={`PCI Devices (${pci_devices.length})`} titleClassName="text-sm">
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Slot</TableHead>
                <TableHead>Class</TableHead>
                <TableHead>Device</TableHead>
                <TableHead>IDs</TableHead>
                <TableHead>Driver</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {pci_devices.map((d, i) => (
                <TableRow key={i}>
                  <TableCell className="font-mono">{d.slot}</TableCell>
                  <TableCell>{d.class}</TableCell>
                  <TableCell>{d.device}</TableCell>
                  <TableCell className="font-mono">
                    {d.vendor_id}:{d.device_id}
                  </TableCell>
                  <TableCell>{d.driver ?? "-"}</TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </SectionCard>
      )}
      {usb_devices.length > 0 && (
        <SectionCard title={`USB Devices (${usb_devices.length})`} titleClassName="text-sm">
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Bus</TableHead>
                <TableHead>Dev</TableHead>
                <TableHead>IDs</TableHead>
                <TableHead>Name</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {usb_devices.map((d, i) => (
                <TableRow key={i}>
                  <TableCell>{d.bus}</TableCell>
                  <TableCell>{d.device}</TableCell>
                  <TableCell className="font-mono">
                    {d.vendor_id}:{d.product_id}
                  </TableCell>
                  <TableCell>{d.name}</TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        </SectionCard>
      )}
    </div>
  );
}
