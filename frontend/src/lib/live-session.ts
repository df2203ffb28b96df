// The page's side of the session: the five event listeners and the current state, folded
// into one set of live values that the view subscribes to.
import { listen, invoke, type UnlistenFn } from "../bridge";
import type { ConnectionStatus, DiagnosticReport, ErrorPayload, SessionInfo, StatusPayload } from "../types";
import { mergeCurrentState, type LiveUpdate, type LiveValues } from "./live-state";

export interface LiveSession {
  values(): LiveValues;
  subscribe(onChange: () => void): () => void;
  // Removes the listeners, in registration order.
  stop(): void;
}

export function startLiveSession(): LiveSession {
  let values: LiveValues = { report: null, code: null, connection: null, statusText: "Starting...", error: null };
  const subscribers = new Set<() => void>();
  const update = (change: LiveUpdate) => {
    values = { ...values, ...change };
    for (const notify of subscribers) notify();
  };
  let stopped = false;
  const removals: UnlistenFn[] = [];

  // Each registration waits for the one before it; the state is asked for only
  // once every listener is in place, so no event can slip between the two.
  const registrations: Array<() => Promise<UnlistenFn>> = [
    () => listen<StatusPayload>("diagnostic-status", (e) => update({ statusText: e.payload.message })),
    () => listen<DiagnosticReport>("diagnostic-report", (e) => update({ report: e.payload })),
    () =>
      listen<SessionInfo>("diagnostic-session", (e) =>
        update({
          code: e.payload.code,
          connection: { connected: e.payload.connected, code: e.payload.code, agent_connected: false },
        }),
      ),
    () => listen<ConnectionStatus>("diagnostic-connection-status", (e) => update({ connection: e.payload })),
    () => listen<ErrorPayload>("diagnostic-error", (e) => update({ error: e.payload.message })),
  ];

  (async () => {
    for (const register of registrations) {
      let removal: UnlistenFn;
      try {
        removal = await register();
      } catch (err) {
        console.error("Failed to register listener:", err);
        return;
      }
      if (stopped) {
        removal();
        return;
      }
      removals.push(removal);
    }
    try {
      const answer = await invoke("get_current_state");
      if (stopped) return;
      update(mergeCurrentState(answer));
    } catch (err) {
      console.error("Failed to fetch cached state:", err);
    }
  })();

  return {
    values: () => values,
    subscribe(onChange) {
      subscribers.add(onChange);
      return () => subscribers.delete(onChange);
    },
    stop() {
      stopped = true;
      for (const removal of removals) removal();
    },
  };
}
