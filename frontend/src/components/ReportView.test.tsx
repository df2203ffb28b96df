import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { ReportView } from "./ReportView";
import { makeReport, workingPrinting } from "../test/report";
import type { DiagnosticReport } from "../types";

function show(report: DiagnosticReport = makeReport()) {
  const user = userEvent.setup();
  const view = render(<ReportView report={report} />);
  const open = (name: string | RegExp) => user.click(screen.getByRole("tab", { name }));
  return { user, open, ...view };
}

const row = (label: string) => screen.getByText(label, { selector: "span" }).parentElement!;

describe("ReportView tabs", () => {
  it("shows the eight tabs, Warnings only with warnings, and count badges", () => {
    const { rerender } = show();
    const names = screen.getAllByRole("tab").map((t) => t.textContent);
    expect(names).toEqual(["System", "Hardware", "Network", "Video", "Services1", "VPN", "Security", "Printing", "Warnings1"]);

    rerender(
      <ReportView
        report={makeReport((r) => {
          r.errors = [];
          r.services.failed_count = 0;
        })}
      />,
    );
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual([
      "System", "Hardware", "Network", "Video", "Services", "VPN", "Security", "Printing",
    ]);
  });

  it("renders only the selected panel and moves between tabs with the arrow keys", async () => {
    const { user } = show();
    expect(document.querySelectorAll("[role=tabpanel]")).toHaveLength(1);
    expect(screen.getByText("System Information")).toBeInTheDocument();

    screen.getByRole("tab", { name: "System" }).focus();
    await user.keyboard("{ArrowRight}");
    expect(screen.getByRole("tab", { name: "Hardware" })).toHaveFocus();
    expect(screen.getByRole("tab", { name: "Hardware" })).toHaveAttribute("aria-selected", "true");
    expect(screen.queryByText("System Information")).not.toBeInTheDocument();
    expect(screen.getByText("CPU")).toBeInTheDocument();
    await user.keyboard("{ArrowLeft}{ArrowLeft}");
    expect(screen.getByRole("tab", { name: /Warnings/ })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByText("Panic during printing collection")).toBeInTheDocument();
  });

  it("keeps the selected tab and its state when a new report arrives", async () => {
    const { open, user, rerender } = show();
    await open("Network");
    await user.click(screen.getByRole("tab", { name: "IPv6" }));
    rerender(<ReportView report={makeReport((r) => (r.network.default_gateway_v6 = "fe80::1"))} />);
    expect(screen.getByRole("tab", { name: "IPv6" })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByText("fe80::1")).toBeInTheDocument();
  });
});

describe("System and Hardware tabs", () => {
  it("lists the system facts, the uptime and the collection line", () => {
    show(makeReport((r) => (r.privileged = false)));
    expect(row("Hostname")).toHaveTextContent("VELTO-LT-0142");
    expect(row("Uptime")).toHaveTextContent("3d 4h 6m");
    expect(screen.getByText(/^Collected at:/)).toHaveTextContent("Collected at: 2026-12-15T18:02:41.337Z (standard user)");
  });

  it("shows sizes in their default number form", async () => {
    const { open } = show(
      makeReport((r) => {
        r.hardware.disks[2].total_gb = null;
      }),
    );
    await open("Hardware");
    const rows = screen.getAllByRole("row");
    const data = within(rows.find((r) => r.textContent?.includes("DATA"))!).getAllByRole("cell");
    expect(data.map((c) => c.textContent)).toEqual(["DATA", "D:\\", "NTFS", "512 GB", "237.46 GB", "274.54 GB"]);
    const usb = within(rows.find((r) => r.textContent?.includes("KINGSTON"))!).getAllByRole("cell");
    expect(usb[3].textContent).toBe(" GB");
    expect(row("Cores / Threads")).toHaveTextContent("14 / 20");
    expect(row("Swap")).toHaveTextContent("612 / 4864 MB");
    expect(screen.getByText("PCI Devices (6)")).toBeInTheDocument();
    expect(screen.getByText("10de:28e0")).toBeInTheDocument();
  });
});

describe("Network tab", () => {
  it("shows the gateway pings by availability and resets its inner tab after a tab switch", async () => {
    const { open, user } = show(makeReport((r) => (r.network.default_gateway = null)));
    await open("Network");
    expect(screen.getByText("Gateway Ping").closest("[data-variant]")).toHaveAttribute("data-variant", "success");
    expect(row("Default Gateway")).toHaveTextContent("None");

    await user.click(screen.getByRole("tab", { name: "IPv6" }));
    const v6 = screen.getByText(/Gateway Ping/).closest("[data-variant]")!;
    expect(v6).toHaveAttribute("data-variant", "secondary");
    expect(v6).toHaveTextContent("Gateway Ping: No IPv6 gateway");
    expect(screen.getByText("Campus unsupported")).toBeInTheDocument();

    await open("System");
    await open("Network");
    expect(screen.getByRole("tab", { name: "IPv4" })).toHaveAttribute("aria-selected", "true");
  });

  it("copies the None placeholder of a missing gateway", async () => {
    const { open, user } = show(makeReport((r) => (r.network.default_gateway = null)));
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    await open("Network");
    await user.click(screen.getByText("None"));
    expect(writeText).toHaveBeenCalledWith("None");
  });

  it("shows Wi-Fi, DNS chips and interfaces with their badges", async () => {
    const { open } = show(
      makeReport((r) => {
        r.network.interfaces[0].state = "DOWN";
        r.network.dns_search_domains = [];
      }),
    );
    await open("Network");
    expect(row("Signal")).toHaveTextContent("-55 dBm");
    expect(screen.getByText("fe80::1%12")).toBeInTheDocument();
    expect(screen.queryByText("Search Domains")).not.toBeInTheDocument();
    expect(screen.getByText("DOWN")).toHaveAttribute("data-variant", "secondary");
    expect(screen.getAllByText("UP")[0]).toHaveAttribute("data-variant", "success");
    const loopback = screen.getAllByRole("row").find((r) => r.textContent?.startsWith("Loopback Pseudo"))!;
    expect(within(loopback).getAllByRole("cell").at(-1)).toHaveTextContent("Loopback");
    expect(within(loopback).getAllByRole("cell")[2]).toHaveTextContent(/^-$/);
    expect(screen.getAllByText("v6").length).toBe(5);
    // Only MAC and IPv4 addresses are monospaced.
    const ethernetRow = screen.getAllByRole("row").find((r) => r.textContent?.startsWith("Ethernet"))!;
    const ethernet = within(ethernetRow).getAllByRole("cell");
    expect(within(ethernet[2]).getByText("A4:BB:6D:52:19:C0")).toHaveClass("font-mono");
    expect(within(ethernet[3]).getByText("192.168.1.57/24")).toHaveClass("font-mono");
    expect(within(ethernet[4]).getByText("fe80::b8e4:2f3a:61c9:de12/64")).not.toHaveClass("font-mono");
  });

  it("shows a missing Wi-Fi signal as - and hides the card without Wi-Fi", async () => {
    const { open, rerender } = show(makeReport((r) => (r.network.wifi!.signal_dbm = null)));
    await open("Network");
    expect(row("Signal")).toHaveTextContent(/^Signal-$/);
    rerender(<ReportView report={makeReport((r) => (r.network.wifi = null))} />);
    expect(screen.getByRole("heading", { name: "Interfaces" })).toBeInTheDocument();
    expect(screen.queryByRole("heading", { name: "WiFi" })).not.toBeInTheDocument();
  });
});

describe("Video, VPN, Security, Printing tabs", () => {
  it("shows a GPU without driver as None and no driver info as -", async () => {
    const { open } = show(
      makeReport((r) => {
        r.video.gpus[0].driver = null;
        r.video.gpus[0].driver_info = [];
      }),
    );
    await open("Video");
    expect(screen.getAllByText("Driver", { selector: "span" })[0].parentElement).toHaveTextContent("None");
    expect(screen.getAllByText("Driver Info", { selector: "span" })[0].parentElement).toHaveTextContent(/^Driver Info-$/);
    expect(screen.getAllByText("Driver Info", { selector: "span" })[1].parentElement).toHaveTextContent(
      "Driver: 32.0.15.6094, VRAM: 8188 MB",
    );
  });

  it("shows the VPN client with its paths, adapters and routes", async () => {
    const { open } = show();
    await open("VPN");
    expect(screen.getByText("Installed")).toBeInTheDocument();
    expect(screen.getByText("Paths Found")).toBeInTheDocument();
    expect(screen.getByText("TUN Interfaces")).toBeInTheDocument();
    expect(screen.getByText("VPN Routes")).toBeInTheDocument();
  });

  it("closes Service Details again after a tab switch, and offers none without details", async () => {
    const { open, user } = show();
    await open("Security");
    expect(screen.getAllByText("Service Details")).toHaveLength(1);
    await user.click(screen.getByText("Service Details"));
    expect(screen.getByText(/SERVICE_NAME: NinjaRMMAgent/)).toBeInTheDocument();
    expect(screen.getByText("Stopped")).toBeInTheDocument();
    await open("System");
    await open("Security");
    expect(screen.queryByText(/SERVICE_NAME: NinjaRMMAgent/)).not.toBeInTheDocument();
  });

  it("shows printers and the log sections of a working spooler", async () => {
    const { open, user } = show(makeReport((r) => (r.printing = workingPrinting())));
    await open("Printing");
    expect(screen.getByText("Spooler Running")).toBeInTheDocument();
    expect(row("Spooler Version")).toHaveTextContent(/^Spooler Version-$/);
    expect(screen.getByText("No")).toHaveAttribute("data-variant", "error");
    expect(screen.getByText("Recent Errors (1)")).toBeInTheDocument();
    expect(screen.getByText("CUPS Error Log (2 lines)")).toBeInTheDocument();
    await user.click(screen.getByText("CUPS Access Log (1 lines)"));
    expect(screen.getByText(/Print-Job successful-ok/)).toBeInTheDocument();
  });
});
