// In-page stand-in for the native side of the bridge, for development and tests:
// keeps the registered listeners, answers `get_current_state`, and pushes events.
import type { CurrentState } from "../types";

export interface MockCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface MockIpc {
  calls: MockCall[];
  // Listener registrations that are still in place, in order.
  listeners: Array<{ event: string; handler: number; eventId: number }>;
  emit(event: string, payload: unknown): void;
  // Replace how `get_current_state` answers (a value, or a function returning one or a promise).
  setCurrentState(answer: CurrentState | (() => unknown)): void;
  uninstall(): void;
}

export function emptyState(): CurrentState {
  return {
    report: null,
    status: { phase: "starting", message: "Starting..." },
    session: null,
    connection_status: null,
    error: null,
  };
}

export function installMockIpc(initial: CurrentState | (() => unknown) = emptyState()): MockIpc {
  let answer: CurrentState | (() => unknown) = initial;
  let nextEventId = 1;
  const mock: MockIpc = {
    calls: [],
    listeners: [],
    emit(event, payload) {
      for (const l of mock.listeners.filter((l) => l.event === event)) {
        window.__VELTO_CALLBACKS__?.[l.handler]?.({ event, id: l.eventId, payload });
      }
    },
    setCurrentState(next) {
      answer = next;
    },
    uninstall() {
      delete window.__VELTO_IPC__;
      delete window.__VELTO_CALLBACKS__;
    },
  };
  window.__VELTO_IPC__ = {
    async invoke(cmd, args) {
      mock.calls.push({ cmd, args });
      switch (cmd) {
        case "plugin:event|listen": {
          const eventId = nextEventId++;
          mock.listeners.push({ event: args.event as string, handler: args.handler as number, eventId });
          return eventId;
        }
        case "plugin:event|unlisten":
          mock.listeners = mock.listeners.filter((l) => l.eventId !== args.eventId);
          return null;
        case "get_current_state":
          return typeof answer === "function" ? await answer() : structuredClone(answer);
        default:
          throw `unknown command ${cmd}`;
      }
    },
  };
  return mock;
}
