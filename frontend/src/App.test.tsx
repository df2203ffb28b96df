import { act, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { App } from "./App";
import { startLiveSession } from "./lib/live-session";
import { emptyState, installMockIpc } from "./mock/mock-ipc";
import { makeReport } from "./test/report";
import type { CurrentState } from "./types";

const EVENTS = [
  "diagnostic-status",
  "diagnostic-report",
  "diagnostic-session",
  "diagnostic-connection-status",
  "diagnostic-error",
];

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const badge = () => screen.getByTestId("connection-status");

afterEach(() => vi.restoreAllMocks());

describe("App start", () => {
  it("registers the five listeners one after another, then asks for the current state", async () => {
    const pending: Array<ReturnType<typeof deferred<number>>> = [];
    const calls: string[] = [];
    window.__VELTO_IPC__ = {
      invoke(cmd, args) {
        calls.push(cmd === "plugin:event|listen" ? (args.event as string) : cmd);
        if (cmd === "get_current_state") return Promise.resolve(emptyState());
        const d = deferred<number>();
        pending.push(d);
        return d.promise;
      },
    };
    render(<App />);
    for (let i = 0; i < EVENTS.length; i++) {
      await waitFor(() => expect(calls).toHaveLength(i + 1));
      // Nothing further is asked for until this registration has answered.
      await act(async () => {
        await Promise.resolve();
      });
      expect(calls).toHaveLength(i + 1);
      pending[i].resolve(i + 1);
    }
    await waitFor(() => expect(calls).toEqual([...EVENTS, "get_current_state"]));
  });

  it("stops at a failed registration", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const calls: string[] = [];
    window.__VELTO_IPC__ = {
      async invoke(cmd, args) {
        calls.push(cmd === "plugin:event|listen" ? (args.event as string) : cmd);
        if (args.event === "diagnostic-session") throw "refused";
        return calls.length;
      },
    };
    render(<App />);
    await waitFor(() => expect(calls).toEqual(EVENTS.slice(0, 3)));
    await act(async () => {
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(calls).toEqual(EVENTS.slice(0, 3));
  });

  it("shows everything from the current state alone when loaded after the session", async () => {
    const state: CurrentState = {
      report: makeReport(),
      status: { phase: "offline", message: "Offline" },
      session: { code: "K7Q2XM", connected: true },
      connection_status: { connected: true, code: "K7Q2XM", agent_connected: true },
      error: "Could not reach the support server",
    };
    installMockIpc(state);
    render(<App />);
    expect(await screen.findByText("K7Q2XM")).toBeInTheDocument();
    expect(badge()).toHaveTextContent("Agent Connected");
    expect(screen.getByText("Could not reach the support server")).toBeInTheDocument();
    expect(screen.getByText("System Information")).toBeInTheDocument();
    expect(screen.queryByText("Offline")).not.toBeInTheDocument();
  });

  it("applies events before the answer, lets the answer overwrite what it carries, then events again", async () => {
    const answer = deferred<CurrentState>();
    const mock = installMockIpc(() => answer.promise);
    render(<App />);
    await waitFor(() => expect(mock.calls.at(-1)?.cmd).toBe("get_current_state"));

    expect(screen.getByText("Starting...")).toBeInTheDocument();
    expect(badge()).toHaveTextContent("Connecting...");
    expect(screen.getByText("------")).toBeInTheDocument();

    act(() => {
      mock.emit("diagnostic-status", { phase: "collecting", message: "Collecting diagnostics..." });
      mock.emit("diagnostic-report", makeReport());
    });
    expect(screen.getByText("System Information")).toBeInTheDocument();
    // A report without a session yet: the progress text hides, the badge reads Disconnected.
    expect(screen.queryByText("Collecting diagnostics...")).not.toBeInTheDocument();
    expect(badge()).toHaveTextContent("Disconnected");

    // A null report in the answer keeps the one the event brought; a session without
    // a stored client gives "Waiting for agent...".
    await act(async () => {
      answer.resolve({ ...emptyState(), status: { phase: "ready", message: "Ready" }, session: { code: "K7Q2XM", connected: true } });
    });
    expect(screen.getByText("System Information")).toBeInTheDocument();
    expect(screen.getByText("K7Q2XM")).toBeInTheDocument();
    expect(badge()).toHaveTextContent("Waiting for agent...");

    act(() => mock.emit("diagnostic-connection-status", { connected: true, code: "K7Q2XM", agent_connected: true }));
    expect(badge()).toHaveTextContent("Agent Connected");
    // A session event resets the agent flag until the next connection status.
    act(() => mock.emit("diagnostic-session", { code: "Q9W8E7", connected: true }));
    expect(badge()).toHaveTextContent("Waiting for agent...");
    expect(screen.getByText("Q9W8E7")).toBeInTheDocument();
    act(() => mock.emit("diagnostic-connection-status", { connected: false, code: "Q9W8E7", agent_connected: false }));
    expect(badge()).toHaveTextContent("Disconnected");
  });

  it("shows a failed collection as an error with no report", async () => {
    const mock = installMockIpc();
    render(<App />);
    await waitFor(() => expect(mock.calls.at(-1)?.cmd).toBe("get_current_state"));
    act(() => mock.emit("diagnostic-error", { message: "Diagnostic collection failed" }));
    expect(screen.getByText("Diagnostic collection failed")).toBeInTheDocument();
    expect(badge()).toHaveTextContent("Disconnected");
    expect(screen.queryByText("Starting...")).not.toBeInTheDocument();
    expect(screen.queryByRole("tablist")).not.toBeInTheDocument();
  });

  it.each([
    ["a failed call", () => Promise.reject("no state")],
    ["a malformed answer", () => ({ report: null, status: null })],
  ])("keeps what the events set after %s and says so in the console", async (_name, answer) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const mock = installMockIpc(() => {
      mock.emit("diagnostic-status", { phase: "collecting", message: "Collecting diagnostics..." });
      return answer();
    });
    render(<App />);
    await waitFor(() => expect(errors).toHaveBeenCalledWith("Failed to fetch cached state:", expect.anything()));
    expect(screen.getByText("Collecting diagnostics...")).toBeInTheDocument();
  });

  it("shows a session started before it without registering again", async () => {
    const mock = installMockIpc({ ...emptyState(), session: { code: "K7Q2XM", connected: true } });
    const session = startLiveSession();
    render(<App session={session} />);
    expect(await screen.findByText("K7Q2XM")).toBeInTheDocument();
    expect(mock.calls.map((c) => c.args.event ?? c.cmd)).toEqual([...EVENTS, "get_current_state"]);
  });

  it("removes the listeners in registration order when taken down", async () => {
    const mock = installMockIpc();
    const { unmount } = render(<App />);
    await waitFor(() => expect(mock.calls.at(-1)?.cmd).toBe("get_current_state"));
    const ids = mock.listeners.map((l) => l.eventId);
    unmount();
    const removed = mock.calls.filter((c) => c.cmd === "plugin:event|unlisten");
    expect(removed.map((c) => c.args)).toEqual(EVENTS.map((event, i) => ({ event, eventId: ids[i] })));
    expect(Object.keys(window.__VELTO_CALLBACKS__ ?? {})).toHaveLength(0);
  });
});
