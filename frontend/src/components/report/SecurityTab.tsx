// Security tab: the two security agents.
import type { AgentStatus, SecurityInfo } from "../../types";
import { Card, CardContent, CardHeader, CardTitle } from "../ui/card";
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from "../ui/collapsible";
import { StatusBadge } from "../ui/status-badge";
import { PreBox, SectionCard } from "./common";

export function AgentCard({ agent }: { agent: AgentStatus }) {
  return (
    <Card className="mb-2">
      <CardHeader className="p-3 pb-0">
        <div className="flex items-center justify-between">
          <CardTitle className="text-sm">{agent.name}</CardTitle>
          <StatusBadge ok={agent.running} label={agent.running ? "Running" : "Stopped"} />
        </div>
      </CardHeader>
      <CardContent className="flex flex-col gap-1 p-3 pt-2 text-xs text-muted-foreground">
        <div>Installed: {agent.installed ? "Yes" : "No"}</div>
        <div>Service: {agent.service_state ?? "Unknown"}</div>
        <div>Version: {agent.version ?? "Unknown"}</div>
        {agent.details ? (
          <Collapsible>
            <CollapsibleTrigger className="text-xs">Service Details</CollapsibleTrigger>
            <CollapsibleContent>
              <PreBox className="max-h-40 break-normal">{agent.details}</PreBox>
            </CollapsibleContent>
          </Collapsible>
        ) : null}
      </CardContent>
    </Card>
  );
}

export function SecurityTab({ security }: { security: SecurityInfo }) {
  return (
    <SectionCard title="Security Agents">
      <AgentCard agent={security.ninjaone} />
      <AgentCard agent={security.duo_desktop} />
    </SectionCard>
  );
}
