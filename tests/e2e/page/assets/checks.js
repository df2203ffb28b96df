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
// A message nested deeper than the reader takes is refused with its reason, and the window
// goes on answering.
const depth = 200000;
await check("deep_args", () =>
  window.webkit.messageHandlers.velto.postMessage(
    `{"cmd":"e2e_report","args":{"deep":${"[".repeat(depth)}${"]".repeat(depth)}}}`));
await check("after_deep_args", () => ipc.invoke("plugin:window|title", {}));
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

// Ways to take the page away. Each is refused; web, mail and phone addresses go to the
// opener instead. The page holds after each until the test lets it go on; for the ones that
// need a user's gesture the test clicks the window meanwhile.
const { elsewhere } = await ipc.invoke("e2e_config", {});
const secure = elsewhere.replace("http:", "https:");
const cover = (tag, setup) => {
  const el = document.createElement(tag);
  el.style.cssText = "position:fixed;inset:0;display:block;background:#203040";
  el.textContent = "click";
  setup(el);
  document.body.append(el);
  return el;
};
const plainLink = (href) => {
  const a = document.createElement("a");
  a.href = href;
  document.body.append(a);
  return a;
};
const attempts = [
  [() => { window.location.href = `${elsewhere}/location`; }],
  [() => window.location.assign("file:///etc/passwd")],
  [() => window.location.replace("mailto:help@example.invalid")],
  [() => { window.location.href = "data:text/html,<p>replaced</p>"; }],
  [() => { window.location.href = "velto://elsewhere/index.html"; }],
  [() => cover("a", (a) => (a.href = `${secure}/clicked-plain`)), "click"],
  [() => plainLink("tel:+15550100").click()],
  [() => cover("button", (b) => (b.onclick = () => window.open(`${elsewhere}/popup`))), "click"],
  [() => window.open("file:///etc/hosts")],
];
for (const [attempt, needs] of attempts) {
  const shown = attempt();
  await ipc.invoke("e2e_hold", { needs: needs ?? null });
  if (shown instanceof Element) shown.remove();
}
const after = { href: window.location.href };
try {
  after.title = await ipc.invoke("plugin:window|title", {});
} catch (error) {
  after.error = String(error);
}
await ipc.invoke("e2e_report", { after });
