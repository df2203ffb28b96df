// The page's only way to the native side: command calls and event listeners over
// the injected `window.__VELTO_IPC__` (wire form in docs/ipc-bridge.md).

export interface BridgeEvent<T> {
  event: string;
  id: number;
  payload: T;
}

type Callback = (event: BridgeEvent<unknown>) => void;

interface VeltoIpc {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __VELTO_IPC__?: VeltoIpc;
    __VELTO_CALLBACKS__?: Record<number, Callback>;
  }
}

export type UnlistenFn = () => void;

let nextHandlerId = 1;

function callbacks(): Record<number, Callback> {
  if (!window.__VELTO_CALLBACKS__) window.__VELTO_CALLBACKS__ = {};
  return window.__VELTO_CALLBACKS__;
}

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const ipc = window.__VELTO_IPC__;
  if (!ipc) return Promise.reject(new Error("IPC bridge is not available"));
  try {
    return ipc.invoke(command, args) as Promise<T>;
  } catch (err) {
    return Promise.reject(err);
  }
}

export async function listen<T>(event: string, handler: (event: BridgeEvent<T>) => void): Promise<UnlistenFn> {
  const handlerId = nextHandlerId++;
  const registry = callbacks();
  registry[handlerId] = handler as Callback;
  let eventId: number;
  try {
    eventId = await invoke<number>("plugin:event|listen", { event, target: { kind: "Any" }, handler: handlerId });
  } catch (err) {
    delete registry[handlerId];
    throw err;
  }
  return () => {
    delete callbacks()[handlerId];
    invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}
