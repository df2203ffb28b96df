// Injected before the page's scripts: stands in for the native side of the bridge.
// The test drives it through window.__veltoTest (push events, change the answer).
(({ state }) => {
  let nextEventId = 1;
  const listeners = [];
  const calls = [];
  let answer = state;
  window.__VELTO_IPC__ = {
    invoke(cmd, args) {
      calls.push(cmd);
      if (cmd === "plugin:event|listen") {
        const eventId = nextEventId++;
        listeners.push({ event: args.event, handler: args.handler, eventId, kind: args.target && args.target.kind });
        return Promise.resolve(eventId);
      }
      if (cmd === "plugin:event|unlisten") {
        const i = listeners.findIndex((l) => l.eventId === args.eventId);
        if (i >= 0) listeners.splice(i, 1);
        return Promise.resolve(null);
      }
      if (cmd === "get_current_state") return Promise.resolve(JSON.parse(JSON.stringify(answer)));
      return Promise.reject(`command ${cmd} not allowed`);
    },
  };
  window.__veltoTest = {
    calls,
    listeners,
    setAnswer(next) {
      answer = next;
    },
    // Delivered the way the native side does: one evaluation per registered handler.
    emit(event, payload) {
      for (const l of listeners.filter((l) => l.event === event)) {
        window.__VELTO_CALLBACKS__?.[l.handler]?.({ event, id: l.eventId, payload });
      }
    },
  };
})
