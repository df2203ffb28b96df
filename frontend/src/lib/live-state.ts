// How the answer of `get_current_state` is folded into the page's live values.
import type { ConnectionStatus, CurrentState, DiagnosticReport } from "../types";

export interface LiveValues {
  report: DiagnosticReport | null;
  code: string | null;
  connection: ConnectionStatus | null;
  statusText: string;
  error: string | null;
}

// The changes an answer makes, in the order they are applied. Reading the whole
// answer first means a malformed one throws before anything has changed.
export type LiveUpdate = Partial<LiveValues>;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function mergeCurrentState(answer: unknown): LiveUpdate {
  if (!isObject(answer)) throw new TypeError("current state is not an object");
  const state = answer as unknown as CurrentState;
  if (!isObject(state.status) || typeof state.status.message !== "string") {
    throw new TypeError("current state has no status message");
  }
  const update: LiveUpdate = {};
  if (state.report != null) update.report = state.report;
  if (state.session != null) {
    if (!isObject(state.session)) throw new TypeError("current state has a malformed session");
    update.code = state.session.code;
    update.connection =
      state.connection_status != null
        ? state.connection_status
        : { connected: state.session.connected, code: state.session.code, agent_connected: false };
  } else if (state.connection_status != null) {
    update.connection = state.connection_status;
  }
  if (state.error != null) update.error = state.error;
  update.statusText = state.status.message;
  return update;
}

export type ConnectionBadge = { text: string; variant: "warning" | "success" | "default" | "error" };

export function connectionBadge(loading: boolean, connection: ConnectionStatus | null): ConnectionBadge {
  if (loading) return { text: "Connecting...", variant: "warning" };
  if (connection && connection.connected && connection.agent_connected) {
    return { text: "Agent Connected", variant: "success" };
  }
  if (connection && connection.connected) return { text: "Waiting for agent...", variant: "default" };
  return { text: "Disconnected", variant: "error" };
}
