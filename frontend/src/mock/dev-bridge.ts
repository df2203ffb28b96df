// Development only (vite --mode mock): plays a whole session against the mock bridge
// so the page can be worked on in a plain browser.
import fixture from "../test/fixtures/report.json";
import type { DiagnosticReport } from "../types";
import { installMockIpc } from "./mock-ipc";

export function installDevBridge(): void {
  const mock = installMockIpc();
  const report = fixture as unknown as DiagnosticReport;
  const steps: Array<[number, () => void]> = [
    [400, () => mock.emit("diagnostic-status", { phase: "elevation", message: "Checking privileges..." })],
    [900, () => mock.emit("diagnostic-status", { phase: "collecting", message: "Collecting diagnostics..." })],
    [1800, () => mock.emit("diagnostic-report", report)],
    [2300, () => mock.emit("diagnostic-session", { code: "K7Q2XM", connected: true })],
    [5000, () => mock.emit("diagnostic-connection-status", { connected: true, code: "K7Q2XM", agent_connected: true })],
  ];
  for (const [delay, step] of steps) setTimeout(step, delay);
}
