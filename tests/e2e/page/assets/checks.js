// Exercises the commands from the page of the window "main" and reports the outcomes.
const ipc = window.__VELTO_IPC__;
const results = { origin: window.location.origin, has_ipc: !!ipc };

async function check(name, call) {
  try {
    results[name] = { ok: true, value: await call() };
  } catch (error) {
    results[name] = { ok: false, error: String(error) };
  }
}

window.__VELTO_CALLBACKS__ = window.__VELTO_CALLBACKS__ || {};
let gotEvent;
const eventArrived = new Promise((resolve) => (gotEvent = resolve));
window.__VELTO_CALLBACKS__[1] = (event) => gotEvent(event);

await check("listen", () =>
  ipc.invoke("plugin:event|listen", { event: "e2e-ping", target: { kind: "Any" }, handler: 1 }));
await check("title", () => ipc.invoke("plugin:window|title", {}));
await check("inner_size", () => ipc.invoke("plugin:window|inner_size", {}));
await check("version", () => ipc.invoke("plugin:app|version", {}));
await check("set_title", () => ipc.invoke("plugin:window|set_title", { value: "changed" }));
await check("open_https", () =>
  ipc.invoke("plugin:opener|open_url", { url: "https://example.invalid/help" }));
await check("open_file", () => ipc.invoke("plugin:opener|open_url", { url: "file:///etc/passwd" }));
await check("open_path", () => ipc.invoke("plugin:opener|open_path", { path: "/etc/passwd" }));
for (const command of ["check", "download", "install", "download_and_install"]) {
  await check(`updater_${command}`, () => ipc.invoke(`plugin:updater|${command}`, {}));
}
await check("unknown", () => ipc.invoke("no_such_command", {}));
await check("emit", () => ipc.invoke("e2e_emit", {}));
results.event = await eventArrived;

// The link opener's page script: a new-window link to a web address goes to the opener,
// one to the page's own scheme does not.
const link = (href) => {
  const a = document.createElement("a");
  a.href = href;
  a.target = "_blank";
  a.textContent = href;
  document.body.append(a);
  return a;
};
link("velto://localhost/other.html").click();
link("https://example.invalid/clicked").click();

document.getElementById("out").textContent = JSON.stringify(results);
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
await ipc.invoke("e2e_report", { results });
await ipc.invoke("e2e_hold", {});
const config = await ipc.invoke("e2e_config", {});
window.location.href = config.foreign;
