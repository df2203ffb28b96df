// The report in nine tabs; only the selected tab's panel exists.
import { useCallback, useState } from "react";
import type { DiagnosticReport } from "../types";
import { Badge } from "./ui/badge";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "./ui/tabs";
import { DisplayModeContext, type DisplayMode } from "./report/common";
import { SystemTab } from "./report/SystemTab";
import { HardwareTab } from "./report/HardwareTab";
import { NetworkTab } from "./report/NetworkTab";
import { VideoTab } from "./report/VideoTab";
import { VpnTab } from "./report/VpnTab";
import { SecurityTab } from "./report/SecurityTab";
import { PrintingTab } from "./report/PrintingTab";
import { WarningsTab } from "./report/WarningsTab";
import { ServicesPanel } from "./services/ServicesPanel";

const tabBadge = "ml-1 px-1.5 py-0 text-[10px]";

export function ReportView({ report, mode = "desktop" }: { report: DiagnosticReport; mode?: DisplayMode }) {
  const [tab, setTab] = useState("system");
  // Outlives the Services panel, so opened failed units stay open across tab switches.
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const toggleExpanded = useCallback((name: string) => {
    setExpanded((old) => {
      const next = new Set(old);
      if (next.has(name)) next.delete(name);
      else next.add(name);
      return next;
    });
  }, []);

  const failedCount = report.services.failed_count;
  const hasWarnings = report.errors.length > 0;

  // Only the selected panel is built; leaving a tab discards its panel and the state in it.
  return (
    <DisplayModeContext.Provider value={mode}>
      <Tabs value={tab} onValueChange={setTab}>
        <TabsList className="h-auto flex-wrap justify-start gap-1">
          <TabsTrigger value="system">System</TabsTrigger>
          <TabsTrigger value="hardware">Hardware</TabsTrigger>
          <TabsTrigger value="network">Network</TabsTrigger>
          <TabsTrigger value="video">Video</TabsTrigger>
          <TabsTrigger value="services">
            Services
            {failedCount > 0 && (
              <Badge variant="error" className={tabBadge}>
                {failedCount}
              </Badge>
            )}
          </TabsTrigger>
          <TabsTrigger value="vpn">VPN</TabsTrigger>
          <TabsTrigger value="security">Security</TabsTrigger>
          <TabsTrigger value="printing">Printing</TabsTrigger>
          {hasWarnings && (
            <TabsTrigger value="errors">
              Warnings
              <Badge variant="warning" className={tabBadge}>
                {report.errors.length}
              </Badge>
            </TabsTrigger>
          )}
        </TabsList>
        {tab === "system" && (
          <TabsContent value="system">
            <SystemTab report={report} />
          </TabsContent>
        )}
        {tab === "hardware" && (
          <TabsContent value="hardware">
            <HardwareTab hardware={report.hardware} />
          </TabsContent>
        )}
        {tab === "network" && (
          <TabsContent value="network">
            <NetworkTab network={report.network} />
          </TabsContent>
        )}
        {tab === "video" && (
          <TabsContent value="video">
            <VideoTab video={report.video} />
          </TabsContent>
        )}
        {tab === "services" && (
          <TabsContent value="services">
            <ServicesPanel services={report.services} expanded={expanded} onToggle={toggleExpanded} />
          </TabsContent>
        )}
        {tab === "vpn" && (
          <TabsContent value="vpn">
            <VpnTab vpn={report.vpn} />
          </TabsContent>
        )}
        {tab === "security" && (
          <TabsContent value="security">
            <SecurityTab security={report.security} />
          </TabsContent>
        )}
        {tab === "printing" && (
          <TabsContent value="printing">
            <PrintingTab printing={report.printing} />
          </TabsContent>
        )}
        {hasWarnings && tab === "errors" && (
          <TabsContent value="errors">
            <WarningsTab errors={report.errors} />
          </TabsContent>
        )}
      </Tabs>
    </DisplayModeContext.Provider>
  );
}
