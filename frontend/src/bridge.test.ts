import { describe, expect, it } from "vitest";
import { invoke, listen } from "./bridge";
import { installMockIpc } from "./mock/mock-ipc";

describe("bridge", () => {
  it("registers a handler for any target and delivers payloads to it", async () => {
    const mock = installMockIpc();
    const got: unknown[] = [];
    const unlisten = await listen<{ message: string }>("diagnostic-status", (e) => got.push(e.payload));

    const call = mock.calls[0];
    expect(call.cmd).toBe("plugin:event|listen");
    expect(call.args).toEqual({ event: "diagnostic-status", target: { kind: "Any" }, handler: expect.any(Number) });
    expect(window.__VELTO_CALLBACKS__?.[call.args.handler as number]).toBeTypeOf("function");

    mock.emit("diagnostic-status", { phase: "ready", message: "Ready" });
    mock.emit("diagnostic-report", {});
    expect(got).toEqual([{ phase: "ready", message: "Ready" }]);

    unlisten();
    mock.emit("diagnostic-status", { phase: "ready", message: "again" });
    expect(got).toHaveLength(1);
  });

  it("drops the page-side entry before asking the native side to remove the listener", async () => {
    const registry: Array<boolean> = [];
    let handlerId = 0;
    window.__VELTO_IPC__ = {
      async invoke(cmd, args) {
        if (cmd === "plugin:event|listen") {
          handlerId = args.handler as number;
          return 42;
        }
        registry.push(handlerId in (window.__VELTO_CALLBACKS__ ?? {}));
        expect(args).toEqual({ event: "diagnostic-error", eventId: 42 });
        return null;
      },
    };
    const unlisten = await listen("diagnostic-error", () => {});
    unlisten();
    expect(registry).toEqual([false]);
  });

  it("rejects calls when the native side is missing or refuses them", async () => {
    await expect(invoke("get_current_state")).rejects.toThrow();
    window.__VELTO_IPC__ = { invoke: () => Promise.reject("not allowed") };
    await expect(invoke("get_current_state")).rejects.toBe("not allowed");
    await expect(listen("diagnostic-status", () => {})).rejects.toBe("not allowed");
    expect(Object.keys(window.__VELTO_CALLBACKS__ ?? {})).toHaveLength(0);
  });
});
