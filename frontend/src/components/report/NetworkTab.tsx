// Network tab: connectivity, DNS, Wi-Fi and the interfaces.
import type { NetworkInfo } from "../../types";
import { Badge } from "../ui/badge";
import { CopyValue } from "../ui/copy-value";
import { StatusBadge } from "../ui/status-badge";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../ui/table";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../ui/tabs";
import { AvailabilityBadge, BadgeRow, DetailsGrid, InfoRow, SectionCard, SmallHeading } from "./common";

const chip = "mx-0 rounded-md bg-secondary px-2.5 py-0.5 text-xs text-secondary-foreground";

export function NetworkTab({ network }: { network: NetworkInfo }) {
  const { connectivity, wifi } = network;
  return (
    <div className="flex flex-col gap-4">
      <SectionCard title="Connectivity">
        <BadgeRow>
          <StatusBadge ok={connectivity.can_resolve_dns} label="DNS Resolution" />
          <StatusBadge ok={connectivity.can_reach_http} label="HTTP" />
        </BadgeRow>
        <Tabs defaultValue="ipv4">
          <TabsList>
            <TabsTrigger value="ipv4">IPv4</TabsTrigger>
            <TabsTrigger value="ipv6">IPv6</TabsTrigger>
          </TabsList>
          <TabsContent value="ipv4">
            <BadgeRow>
              <AvailabilityBadge status={connectivity.can_ping_gateway_v4} label="Gateway Ping" />
            </BadgeRow>
            <InfoRow label="Default Gateway" value={network.default_gateway ?? "None"} />
          </TabsContent>
          <TabsContent value="ipv6">
            <BadgeRow>
              <AvailabilityBadge
                status={connectivity.can_ping_gateway_v6}
                label="Gateway Ping"
                unavailableLabel="No IPv6 gateway"
              />
            </BadgeRow>
            <div className="flex justify-between gap-4 py-1 text-sm">
              <span className="text-muted-foreground">Default Gateway</span>
              <span className="flex items-center gap-2">
                <CopyValue value={network.default_gateway_v6 ?? "None"} className="text-foreground" />
                {network.default_gateway_v6 ? (
                  <Badge variant="warning" className="px-1 py-0 text-[10px]">
                    Campus unsupported
                  </Badge>
                ) : null}
              </span>
            </div>
          </TabsContent>
        </Tabs>
      </SectionCard>

      <SectionCard title="DNS">
        <SmallHeading>Resolvers</SmallHeading>
        <div className="flex flex-wrap gap-2">
          {network.dns_resolvers.length > 0 ? (
            network.dns_resolvers.map((r, i) => <CopyValue key={i} value={r} className={`${chip} font-mono`} />)
          ) : (
            <span className="text-xs text-muted-foreground">None found</span>
          )}
        </div>
        {network.dns_search_domains.length > 0 && (
          <>
            <SmallHeading className="mt-3">Search Domains</SmallHeading>
            <div className="flex flex-wrap gap-2">
              {network.dns_search_domains.map((d, i) => (
                <CopyValue key={i} value={d} className={chip} />
              ))}
            </div>
          </>
        )}
      </SectionCard>

      {wifi && (
        <SectionCard title="WiFi">
          <DetailsGrid>
            <InfoRow label="Interface" value={wifi.interface} />
            <InfoRow label="SSID" value={wifi.ssid ?? "Not connected"} />
            <InfoRow label="BSSID" value={wifi.bssid} />
            <InfoRow label="Frequency" value={wifi.frequency} />
            <InfoRow label="Signal" value={wifi.signal_dbm != null ? `${wifi.signal_dbm} dBm` : null} />
            <InfoRow label="Bitrate" value={wifi.bitrate} />
            <InfoRow label="Security" value={wifi.security} />
          </DetailsGrid>
        </SectionCard>
      )}

      <SectionCard title="Interfaces">
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>Name</TableHead>
              <TableHead>State</TableHead>
              <TableHead>MAC</TableHead>
              <TableHead>IPv4</TableHead>
              <TableHead>IPv6</TableHead>
              <TableHead>Type</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {network.interfaces.map((iface, i) => (
              <TableRow key={i}>
                <TableCell className="font-medium">{iface.name}</TableCell>
                <TableCell>
                  <Badge variant={iface.state === "UP" ? "success" : "secondary"} className="text-[10px]">
                    {iface.state}
                  </Badge>
                </TableCell>
                <TableCell>
                  <CopyValue value={iface.mac} className="font-mono" />
                </TableCell>
                <TableCell>
                  {iface.ipv4_addresses.length > 0
                    ? iface.ipv4_addresses.map((a, j) => (
                        <div key={j}>
                          <CopyValue value={a} className="font-mono" />
                        </div>
                      ))
                    : "-"}
                </TableCell>
                <TableCell>
                  {iface.ipv6_addresses.length > 0
                    ? iface.ipv6_addresses.map((a, j) => (
                        <div key={j} className="flex items-center gap-1">
                          <CopyValue value={a} />
                          <Badge variant="warning" className="px-1 py-0 text-[9px]">
                            v6
                          </Badge>
                        </div>
                      ))
                    : "-"}
                </TableCell>
                <TableCell>{iface.is_loopback ? "Loopback" : iface.is_wifi ? "WiFi" : "Ethernet"}</TableCell>
              </TableRow>
            ))}
          </TableBody>
        </Table>
      </SectionCard>
    </div>
  );
}
