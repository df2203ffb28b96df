// The framework's real window under Xvfb: it opens at a foreign page whose messages are all
// refused, which goes on to the test page: window facts, the access check from the page,
// event delivery, the link opener script, and every way of taking the page away refused.
//   node run-host.mjs <e2e_host> <output-folder> <e2e_click>
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { startXvfb, startProgram, windowFacts, screenshot, report, WAIT_MS, reportAbort } from "./support.mjs";

const [host, outDir, clicker] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const foreignPage = fs.readFileSync(path.join(here, "foreign", "foreign.html"));
const checks = [];
const expect = (name, ok, detail = "") => checks.push([name, !!ok, detail]);

let foreignResult;
const gotForeign = new Promise((resolve) => (foreignResult = resolve));
const server = http.createServer((req, res) => {
  if (req.method === "POST" && req.url === "/result") {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      res.end("ok");
      foreignResult(JSON.parse(body));
    });
    return;
  }
  res.setHeader("content-type", "text/html");
  res.end(foreignPage);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const foreignUrl = `http://127.0.0.1:${server.address().port}/foreign.html`;
// Where the test page tries to take the window; no request may ever get here. (WebKit may
// open a connection ahead when a link is clicked; that is no request.)
const reached = [];
const elsewhere = http.createServer((req, res) => {
  reached.push(req.url);
  res.end();
});
await new Promise((r) => elsewhere.listen(0, "127.0.0.1", r));
const elsewhereUrl = `http://127.0.0.1:${elsewhere.address().port}`;
const secureUrl = elsewhereUrl.replace("http:", "https:");

const x = await startXvfb();
const env = { ...process.env, DISPLAY: x.display, VELTO_LOG: "velto_webview=debug,info", GDK_BACKEND: "x11" };
delete env.WAYLAND_DISPLAY;
const program = startProgram(host, ["page", foreignUrl, elsewhereUrl], env);
let code = 1;
try {
  const facts = await windowFacts(x.display, "Velto Diagnostic");
  expect("window is 1024 x 768", facts.width === 1024 && facts.height === 768, `${facts.width}x${facts.height}`);
  expect("minimum size 800 x 600", /minimum size: 800 by 600/.test(facts.props), facts.props);
  expect("no maximum size", !/maximum size/.test(facts.props), facts.props);
  expect("title", /_NET_WM_NAME\(UTF8_STRING\) = "Velto Diagnostic"/.test(facts.props), facts.props);

  const foreign = await Promise.race([gotForeign, program.exited.then(() => null),
    new Promise((r) => setTimeout(() => r(null), WAIT_MS))]);
  expect("foreign page reported", foreign !== null);
  expect("foreign page call refused", foreign && foreign.ok === false && /not allowed from origin/.test(foreign.error), JSON.stringify(foreign));
  expect("foreign raw message refused", foreign && foreign.raw_ok === false, JSON.stringify(foreign));
  expect("foreign deep message refused for its origin, before it is read",
    foreign && foreign.deep_ok === false && /not allowed from origin/.test(foreign.deep_error), JSON.stringify(foreign));

  const line = await program.waitFor((l) => l.startsWith("E2E-REPORT "), "the page's report");
  const results = JSON.parse(line.slice("E2E-REPORT ".length)).results;
  fs.writeFileSync(path.join(outDir, "e2e-host-results.json"), JSON.stringify(results, null, 2));
  // The page holds until the shot is taken.
  await screenshot(x.display, path.join(outDir, "e2e-host.png"));
  program.child.stdin.write("continue\n");
  const refused = (r) => r && !r.ok && /not allowed/.test(r.error);
  expect("page origin is the asset protocol", results.origin === "velto://localhost", results.origin);
  expect("listen succeeds", results.listen?.ok && Number.isInteger(results.listen.value), JSON.stringify(results.listen));
  expect("title read", results.title?.ok && results.title.value === "Velto Diagnostic", JSON.stringify(results.title));
  expect("inner size read", results.inner_size?.ok && results.inner_size.value.width === 1024, JSON.stringify(results.inner_size));
  expect("version read", results.version?.value === "0.0.15", JSON.stringify(results.version));
  expect("set_title refused", refused(results.set_title), JSON.stringify(results.set_title));
  expect("https URL passes the scope", results.open_https?.ok, JSON.stringify(results.open_https));
  expect("file URL refused by the scope",
    !results.open_file?.ok && /Not allowed to open url file:/.test(results.open_file?.error), JSON.stringify(results.open_file));
  expect("open_path refused", refused(results.open_path), JSON.stringify(results.open_path));
  for (const c of ["check", "download", "install", "download_and_install"]) {
    expect(`updater ${c} refused`, refused(results[`updater_${c}`]), JSON.stringify(results[`updater_${c}`]));
  }
  expect("too deep arguments refused",
    results.deep_args?.ok === false && /nested deeper than 128 levels/.test(results.deep_args.error), JSON.stringify(results.deep_args));
  expect("commands answered after the deep message", results.after_deep_args?.ok, JSON.stringify(results.after_deep_args));
  expect("unknown command not found", results.unknown?.error === "Command no_such_command not found", JSON.stringify(results.unknown));
  expect("native emit sent", results.emit?.value === true, JSON.stringify(results.emit));
  expect("event reached the page handler",
    results.event?.event === "e2e-ping" && results.event.payload?.from === "native" && results.event.id === results.listen?.value,
    JSON.stringify(results.event));
  await program.waitFor((l) => l === 'E2E-NATIVE e2e-ping {"from":"native","n":1}', "the native listener");
  expect("native listener got the event", true);
  const opened = await program.waitFor((l) => l.startsWith("E2E-OPENED https://example.invalid/clicked"), "the clicked link");
  expect("new-window web link goes to the opener", !!opened);

  // The page holds after each attempt. Where the window's decision is what lets the page stay,
  // the test waits for it; WebKit itself stops a page's file: and data: navigations and its
  // popups without a gesture, so there it only gives the page a moment to be replaced.
  const centre = [Number(/Absolute upper-left X: +(-?\d+)/.exec(facts.info)[1]) + 512,
    Number(/Absolute upper-left Y: +(-?\d+)/.exec(facts.info)[1]) + 384];
  const attempts = [[`${elsewhereUrl}/location`, true], ["file:///etc/passwd", false],
    ["mailto:help@example.invalid", true], ["data:text/html,", false], ["velto://elsewhere/index.html", true],
    [`${secureUrl}/clicked-plain`, true], ["tel:+15550100", true], [`${elsewhereUrl}/popup`, true],
    ["file:///etc/hosts", false]];
  const holds = () => program.lines.filter((l) => l.line.startsWith("E2E-HOLD "));
  for (const [index, [target, decided]] of attempts.entries()) {
    // The screenshot's hold comes first.
    await program.waitFor(() => holds().length >= index + 2, `the hold after ${target}`);
    const { needs } = JSON.parse(holds()[index + 1].line.slice("E2E-HOLD ".length));
    if (needs === "click") await promisify(execFile)(clicker, centre.map(String), { env });
    const refusal = program.waitFor((l) => l.includes(`navigation to ${target}`) && l.endsWith("refused"), `${target} refused`);
    if (decided) await refusal;
    else await Promise.race([refusal.catch(() => {}), new Promise((r) => setTimeout(r, 2000))]);
    program.child.stdin.write("continue\n");
  }
  const afterLine = await program.waitFor((l) => l.startsWith('E2E-REPORT {"after"'), "the page after the attempts");
  const after = JSON.parse(afterLine.slice("E2E-REPORT ".length)).after;
  expect("the page stayed", after.href === "velto://localhost/index.html", JSON.stringify(after));
  expect("commands answered after the attempts", after.title === "Velto Diagnostic", JSON.stringify(after));
  const opens = program.lines.filter((l) => l.line.startsWith("E2E-OPENED")).map((l) => l.line.slice("E2E-OPENED ".length));
  expect("only the allowed addresses were opened",
    JSON.stringify(opens) === JSON.stringify(["https://example.invalid/help", "https://example.invalid/clicked",
      `${elsewhereUrl}/location`, "mailto:help@example.invalid", `${secureUrl}/clicked-plain`,
      "tel:+15550100", `${elsewhereUrl}/popup`]),
    JSON.stringify(opens));
  expect("nothing was requested from where the page tried to go", reached.length === 0, reached.join(", "));
  expect("no report from the foreign page", program.lines.filter((l) => l.line.startsWith("E2E-REPORT")).length === 2);
  code = report(checks);
} catch (error) {
  code = reportAbort(error, program, checks);
} finally {
  program.stop();
  x.stop();
  server.close();
  elsewhere.close();
}
process.exit(code);
