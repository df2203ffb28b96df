// Fresh copies of the fixture report for tests to change freely.
import fixture from "./fixtures/report.json";
import printing from "./fixtures/printing.json";
import type { DiagnosticReport, PrintingInfo, ServiceUnit } from "../types";

export function makeReport(change?: (r: DiagnosticReport) => void): DiagnosticReport {
  const report = structuredClone(fixture) as unknown as DiagnosticReport;
  change?.(report);
  return report;
}

export function workingPrinting(): PrintingInfo {
  return structuredClone(printing) as PrintingInfo;
}

export function unit(name: string, status = "running", scope = "system", description = name): ServiceUnit {
  return { name, status, description, scope };
}
