import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ServicesTable } from "./ServicesTable";
import { ServicesPanel } from "./ServicesPanel";
import { ReportView } from "../ReportView";
import { makeReport, unit } from "../../test/report";
import type { ServiceUnit } from "../../types";

function show(units: ServiceUnit[]) {
  const user = userEvent.setup();
  render(<ServicesTable units={units} />);
  return user;
}

// Names of the rows in the page, top to bottom.
const names = () =>
  Array.from(document.querySelectorAll("tr[data-row]")).map((tr) => tr.querySelectorAll("td")[1].textContent);
const header = (name: string) => screen.getAllByRole("columnheader").find((h) => h.textContent?.startsWith(name))!;
const countLine = () => screen.getByTestId("services-count").textContent;

afterEach(() => vi.restoreAllMocks());

describe("ServicesTable sorting", () => {
  it("sorts naturally when values past the tenth row hold digits", async () => {
    const units = Array.from({ length: 12 }, (_, i) => unit(`svc${12 - i}`));
    const user = show(units);
    await user.click(header("Name"));
    expect(names()).toEqual(Array.from({ length: 12 }, (_, i) => `svc${i + 1}`));
  });

  it("compares code units as they are within ten rows", async () => {
    const user = show([unit("svc2"), unit("alpha"), unit("svc10"), unit("Zeta")]);
    await user.click(header("Name"));
    expect(names()).toEqual(["Zeta", "alpha", "svc10", "svc2"]);
  });

  it("compares lower-cased text past the tenth row when no digits are there", async () => {
    const words = ["kilo", "Juliet", "india", "Hotel", "golf", "Foxtrot", "echo", "Delta", "charlie", "Bravo", "alpha", "Zulu"];
    const user = show(words.map((w) => unit(w)));
    await user.click(header("Name"));
    expect(names()).toEqual([...words].sort((a, b) => a.toLowerCase().localeCompare(b.toLowerCase())));
  });

  it("cycles a header through ascending, descending and unsorted", async () => {
    const units = [unit("b"), unit("c"), unit("a")];
    const user = show(units);
    await user.click(header("Name"));
    expect(header("Name")).toHaveTextContent("Name ^");
    expect(names()).toEqual(["a", "b", "c"]);
    await user.click(header("Name"));
    expect(header("Name")).toHaveTextContent("Name v");
    expect(names()).toEqual(["c", "b", "a"]);
    await user.click(header("Name"));
    expect(header("Name")).toHaveTextContent(/^Name$/);
    expect(names()).toEqual(["b", "c", "a"]);
  });

  it("keeps report order for equal keys and adds keys with Shift", async () => {
    const units = [unit("d", "stopped"), unit("b", "running"), unit("c", "stopped"), unit("a", "running")];
    const user = show(units);
    await user.click(header("Status"));
    expect(names()).toEqual(["b", "a", "d", "c"]);
    await user.keyboard("{Shift>}");
    await user.click(header("Name"));
    await user.keyboard("{/Shift}");
    expect(header("Status")).toHaveTextContent("Status ^");
    expect(header("Name")).toHaveTextContent("Name ^");
    expect(names()).toEqual(["a", "b", "c", "d"]);
    // Shift-click on a key toggles it in place.
    await user.keyboard("{Shift>}");
    await user.click(header("Status"));
    await user.keyboard("{/Shift}");
    expect(names()).toEqual(["c", "d", "a", "b"]);
    // A plain click on a key that is not the last makes it the only key.
    await user.click(header("Status"));
    expect(header("Status")).toHaveTextContent("Status ^");
    expect(header("Name")).toHaveTextContent(/^Name$/);
  });
});

describe("ServicesTable filters", () => {
  const units = [unit("Dnscache"), unit("DNS Client Helper"), unit("Spooler"), unit("wuauserv", "running", "user")];

  it("filters names case-insensitively without trimming", async () => {
    const user = show(units);
    await user.type(screen.getByPlaceholderText("Filter services..."), "DNS");
    expect(names()).toEqual(["Dnscache", "DNS Client Helper"]);
    expect(countLine()).toBe("Showing 2 of 4 services");
    await user.clear(screen.getByPlaceholderText("Filter services..."));
    await user.type(screen.getByPlaceholderText("Filter services..."), " ");
    expect(names()).toEqual(["DNS Client Helper"]);
  });

  it("selects a scope while the filter stays, and says when nothing matches", async () => {
    const user = show(units.map((u) => ({ ...u, scope: "system" })));
    await user.type(screen.getByPlaceholderText("Filter services..."), "s");
    await user.click(screen.getByRole("button", { name: "User" }));
    expect(screen.getByRole("button", { name: "User" })).toHaveAttribute("data-variant", "default");
    expect(screen.getByRole("button", { name: "All" })).toHaveAttribute("data-variant", "outline");
    expect(screen.getByText("No services match the filter.")).toBeInTheDocument();
    expect(countLine()).toBe("Showing 0 of 4 services");
    // A new sort key starts descending while no row passes.
    await user.click(header("Name"));
    expect(header("Name")).toHaveTextContent("Name v");
    await user.click(screen.getByRole("button", { name: "System" }));
    expect(screen.getByPlaceholderText("Filter services...")).toHaveValue("s");
    expect(countLine()).toBe("Showing 4 of 4 services");
    expect(header("Name")).toHaveTextContent("Name v");
  });
});

describe("ServicesTable virtualisation", () => {
  it("puts only the visible rows and 20 on each side in the page", () => {
    const units = Array.from({ length: 300 }, (_, i) => unit(`svc${String(i).padStart(3, "0")}`));
    render(<ServicesTable units={units} />);
    // 384 px show rows 0 to 13; 20 more follow.
    expect(names()).toHaveLength(34);
    expect(names()[0]).toBe("svc000");
    expect(names().at(-1)).toBe("svc033");

    const box = screen.getByTestId("services-scroll");
    Object.defineProperty(box, "scrollTop", { value: 100 * 28, configurable: true });
    fireEvent.scroll(box);
    expect(names()[0]).toBe("svc080");
    expect(names().at(-1)).toBe("svc133");
    // The spacer rows keep the full scroll height.
    const spacers = Array.from(box.querySelectorAll("tbody tr[aria-hidden]")) as HTMLElement[];
    expect(spacers.map((s) => s.style.height)).toEqual([`${80 * 28}px`, `${(300 - 134) * 28}px`]);
  });
});

describe("Services panel", () => {
  it("shows the counts, and no failed section without failed units", () => {
    const services = makeReport().services;
    services.failed_units = [];
    services.failed_count = 0;
    render(<ServicesPanel services={services} expanded={new Set()} onToggle={() => {}} />);
    expect(screen.getByTestId("failed-count")).toHaveClass("text-foreground");
    expect(screen.queryByText("Failed Services")).not.toBeInTheDocument();
    expect(screen.queryByRole("separator")).not.toBeInTheDocument();
    expect(countLine()).toBe("Showing 198 of 198 services");
  });

  it("keeps failed units expanded across tab switches but resets the table", async () => {
    const user = userEvent.setup();
    render(<ReportView report={makeReport()} />);
    await user.click(screen.getByRole("tab", { name: /Services/ }));
    expect(screen.getByTestId("failed-count")).toHaveClass("text-error-foreground");
    const failed = screen.getByText("Failed Services").nextElementSibling as HTMLElement;
    await user.click(within(failed).getByText("[+]"));
    expect(within(failed).getByText("[-]")).toBeInTheDocument();
    expect(screen.getByText(/terminated unexpectedly/)).toBeInTheDocument();

    await user.click(header("Name"));
    await user.type(screen.getByPlaceholderText("Filter services..."), "win");
    await user.click(screen.getByRole("button", { name: "User" }));

    await user.click(screen.getByRole("tab", { name: "Network" }));
    await user.click(screen.getByRole("tab", { name: /Services/ }));
    expect(screen.getByText(/terminated unexpectedly/)).toBeInTheDocument();
    expect(header("Name")).toHaveTextContent(/^Name$/);
    expect(screen.getByPlaceholderText("Filter services...")).toHaveValue("");
    expect(screen.getByRole("button", { name: "All" })).toHaveAttribute("data-variant", "default");
    expect(names()[0]).toBe("AJRouter");

    await user.click(screen.getByText("[-]"));
    expect(screen.queryByText(/terminated unexpectedly/)).not.toBeInTheDocument();
  });
});
