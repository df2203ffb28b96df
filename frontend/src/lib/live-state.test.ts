import { describe, expect, it } from "vitest";
import { connectionBadge, mergeCurrentState } from "./live-state";

describe("connectionBadge", () => {
  const up = { connected: true, code: "ABC123", agent_connected: false };
  it.each([
    ["loading wins over any connection", true, { ...up, agent_connected: true }, "Connecting...", "warning"],
    ["agent joined", false, { ...up, agent_connected: true }, "Agent Connected", "success"],
    ["connected without agent", false, up, "Waiting for agent...", "default"],
    ["connection lost", false, { ...up, connected: false, agent_connected: true }, "Disconnected", "error"],
    ["no connection", false, null, "Disconnected", "error"],
  ] as const)("%s", (_name, loading, connection, text, variant) => {
    expect(connectionBadge(loading, connection)).toEqual({ text, variant });
  });
});

describe("mergeCurrentState", () => {
  const base = { report: null, status: { phase: "ready", message: "Ready" }, session: null, connection_status: null, error: null };

  it("changes only the values the answer carries, and the status text always", () => {
    expect(mergeCurrentState(base)).toEqual({ statusText: "Ready" });
  });

  it("takes the stored connection status with a session, else one built from the session", () => {
    const conn = { connected: true, code: "ABC123", agent_connected: true };
    expect(mergeCurrentState({ ...base, session: { code: "ABC123", connected: true }, connection_status: conn })).toEqual({
      code: "ABC123",
      connection: conn,
      statusText: "Ready",
    });
    expect(mergeCurrentState({ ...base, session: { code: "ABC123", connected: true } }).connection).toEqual({
      connected: true,
      code: "ABC123",
      agent_connected: false,
    });
  });

  it("takes a connection status without a session but leaves the code", () => {
    const conn = { connected: false, code: "ABC123", agent_connected: false };
    expect(mergeCurrentState({ ...base, connection_status: conn })).toEqual({ connection: conn, statusText: "Ready" });
  });

  it.each([null, "text", [], {}, { ...base, status: null }, { ...base, status: {} }])("throws on %j", (answer) => {
    expect(() => mergeCurrentState(answer)).toThrow();
  });
});
