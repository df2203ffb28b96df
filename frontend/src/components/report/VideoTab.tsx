// Video tab: one inner card per video adapter.
import type { VideoInfo } from "../../types";
import { Card, CardContent } from "../ui/card";
import { DetailsGrid, InfoRow, SectionCard } from "./common";

export function VideoTab({ video }: { video: VideoInfo }) {
  return (
    <SectionCard title="Video / GPU">
      {video.gpus.length > 0 ? (
        <div className="flex flex-col gap-3">
          {video.gpus.map((gpu, i) => (
            <Card key={i}>
              <CardContent className="p-3">
                <DetailsGrid>
                  <InfoRow label="Name" value={gpu.name} />
                  <InfoRow label="PCI Slot" value={gpu.pci_slot} />
                  <InfoRow label="IDs" value={`${gpu.vendor_id}:${gpu.device_id}`} />
                  <InfoRow label="Driver" value={gpu.driver ?? "None"} />
                  <InfoRow label="Driver Info" value={gpu.driver_info.length > 0 ? gpu.driver_info.join(", ") : "-"} />
                </DetailsGrid>
              </CardContent>
            </Card>
          ))}
        </div>
      ) : (
        <p className="text-muted-foreground">No GPUs detected</p>
      )}
    </SectionCard>
  );
}
