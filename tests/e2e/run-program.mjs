// The program itself under Xvfb: its window from the window system, its page served by the
// asset protocol asking for the state and receiving status events, and a screenshot.
//   node run-program.mjs <velto-diagnostic> <output-folder>
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { startXvfb, startProgram, windowFacts, screenshot, report, WAIT_MS, reportAbort } from "./support.mjs";

const [programPath, outDir] = process.argv.slice(2);
const checks = [];
const expect = (name, ok, detail = "") => checks.push([name, !!ok, detail]);

// Run a copy alone in an empty folder: the program needs no file beside it.
const alone = fs.mkdtempSync(path.join(os.tmpdir(), "velto-alone-"));
const copy = path.join(alone, "velto-diagnostic");
fs.copyFileSync(programPath, copy);
fs.chmodSync(copy, 0o755);

// A stand-in for the console program the collectors call: it holds the collection until the
// page is listening, so the later status events reach the page, whatever the machine's speed.
const fixtures = fs.mkdtempSync(path.join(os.tmpdir(), "velto-fixtures-"));
const gate = path.join(fixtures, "page-is-listening");
fs.writeFileSync(path.join(fixtures, "powershell"),
  `#!/bin/sh\nwhile [ ! -e "${gate}" ]; do sleep 0.2; done\nexit 1\n`, { mode: 0o755 });

const x = await startXvfb();
const home = fs.mkdtempSync(path.join(os.tmpdir(), "velto-home-"));
const env = {
  ...process.env,
  DISPLAY: x.display,
  HOME: home,
  XDG_DATA_HOME: path.join(home, "data"),
  XDG_CACHE_HOME: path.join(home, "cache"),
  VELTO_LOG: "velto_webview=debug,info",
  GDK_BACKEND: "x11",
  PATH: `${fixtures}:${process.env.PATH}`,
};
delete env.WAYLAND_DISPLAY;
const program = startProgram(copy, [], env);
const logged = (text) => (line) => line.includes(text);
let code = 1;
try {
  await program.waitFor(logged("Starting Velto Diagnostic, args: ["), "the start line");
  const start = program.lines.find((l) => l.line.includes("Starting Velto Diagnostic"));
  expect("start line lists the program path", start.line.endsWith(`args: ["${copy}"]`), start.line);

  const facts = await windowFacts(x.display, "Velto Diagnostic");
  expect("window is 1024 x 768", facts.width === 1024 && facts.height === 768, `${facts.width}x${facts.height}`);
  expect("minimum size 800 x 600", /minimum size: 800 by 600/.test(facts.props), facts.props);
  expect("title", /_NET_WM_NAME\(UTF8_STRING\) = "Velto Diagnostic"/.test(facts.props), facts.props);

  await program.waitFor(logged("asset velto://localhost/index.html -> /index.html (text/html"), "the page shell served");
  await program.waitFor(logged("(text/javascript"), "the script served");
  expect("page shell and script served by the asset protocol", true);
  await program.waitFor(logged("ipc plugin:event|listen from velto://localhost/index.html"), "a listener registered");
  await program.waitFor(logged("ipc get_current_state from velto://localhost/index.html"), "get_current_state");
  expect("the page asked for the state", true);
  fs.writeFileSync(gate, "");
  await program.waitFor(logged("event diagnostic-status delivered to a listener of main"), "a status event at the page");
  expect("a diagnostic-status event reached the page", true);

  // The session flow ends either offline (nothing at the support address) or connected.
  await program.waitFor(
    (l) => /event diagnostic-(error|session) delivered to a listener of main/.test(l),
    "the end of the session flow at the page");

  // Wait for the page to be painted (more than a couple of colours) before keeping the shot.
  const shot = path.join(outDir, "velto-diagnostic.png");
  const deadline = Date.now() + WAIT_MS;
  let colours = 0;
  while (Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, 2000));
    await screenshot(x.display, shot);
    colours = Number((await promisify(execFile)("identify", ["-format", "%k", shot])).stdout);
    if (colours > 16) break;
  }
  expect("screenshot shows a painted page", colours > 16, `${colours} colours`);
  expect("still running after the session flow", program.child.exitCode === null && program.child.signalCode === null,
    `exit ${program.child.exitCode} signal ${program.child.signalCode}`);
  expect("no refused call from the page", !program.lines.some((l) => /not allowed/.test(l.line)));
  code = report(checks);
} catch (error) {
  code = reportAbort(error, program, checks);
} finally {
  program.stop();
  await program.exited;
  x.stop();
  fs.rmSync(alone, { recursive: true, force: true });
  fs.rmSync(home, { recursive: true, force: true });
  fs.rmSync(fixtures, { recursive: true, force: true });
}
process.exit(code);
