// VPN tab: the AnyConnect client, its adapters and routes.
import type { VpnInfo } from "../../types";
import { Badge } from "../ui/badge";
import { Separator } from "../ui/separator";
import { StatusBadge } from "../ui/status-badge";
import { BadgeRow, InfoRow, SectionCard, SmallHeading } from "./common";

export function VpnTab({ vpn }: { vpn: VpnInfo }) {
  return (
    <SectionCard title="VPN (AnyConnect)">
      <BadgeRow>
        <StatusBadge ok={vpn.anyconnect_installed} label={vpn.anyconnect_installed ? "Installed" : "Not Installed"} />
        <StatusBadge ok={vpn.anyconnect_running} label={vpn.anyconnect_running ? "Running" : "Not Running"} />
      </BadgeRow>
      <InfoRow label="Version" value={vpn.anyconnect_version} />
      {vpn.anyconnect_paths_found.length > 0 && (
        <>
          <Separator className="my-3" />
          <SmallHeading>Paths Found</SmallHeading>
          {vpn.anyconnect_paths_found.map((p, i) => (
            <div key={i} className="font-mono text-xs text-muted-foreground">
              {p}
            </div>
          ))}
        </>
      )}
      {vpn.tun_interfaces.length > 0 && (
        <>
          <Separator className="my-3" />
          <SmallHeading>TUN Interfaces</SmallHeading>
          <div className="flex flex-wrap gap-2">
            {vpn.tun_interfaces.map((t, i) => (
              <Badge key={i} variant="secondary" className="font-mono">
                {t}
              </Badge>
            ))}
          </div>
        </>
      )}
      {vpn.vpn_routes.length > 0 && (
        <>
          <Separator className="my-3" />
          <SmallHeading>VPN Routes</SmallHeading>
          {vpn.vpn_routes.map((r, i) => (
            <div key={i} className="font-mono text-xs whitespace-pre-wrap text-muted-foreground">
              {r}
            </div>
          ))}
        </>
      )}
    </SectionCard>
  );
}
