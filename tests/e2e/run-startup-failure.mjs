// A context builder that panics ends the program with 101 before any window exists; so does
// an exception out of the builder or anywhere else on the main thread, never a std::terminate.
//   node run-startup-failure.mjs <e2e_host>
import { startXvfb, startProgram, report } from "./support.mjs";
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const [host] = process.argv.slice(2);
const x = await startXvfb();
const checks = [];
try {
  const program = startProgram(host, ["fail-context"], { ...process.env, DISPLAY: x.display });
  const { code } = await program.exited;
  const err = program.lines.filter((l) => l.tag === "err").map((l) => l.line);
  checks.push(["exit status 101", code === 101, String(code)]);
  checks.push(["the thread's panic is reported", err.includes("thread 'gen-context' panicked: invalid package version"), err.join("|")]);
  checks.push(["then the context failure line", err.includes("the generated application context panicked during its creation"), err.join("|")]);
  const tree = (await promisify(execFile)("xwininfo", ["-root", "-tree"], { env: { ...process.env, DISPLAY: x.display } })).stdout;
  checks.push(["no window was opened", !/Velto Diagnostic/.test(tree), tree]);

  // Exceptions on the main thread: out of the builder, and out of the running start-up.
  for (const [mode, line] of [
    ["fail-build", "error while running the application: plug-in script unavailable"],
    ["fail-setup", "thread 'main' panicked: setup went wrong"],
  ]) {
    const thrown = startProgram(host, [mode], { ...process.env, DISPLAY: x.display });
    const ended = await thrown.exited;
    const thrownErr = thrown.lines.filter((l) => l.tag === "err").map((l) => l.line);
    checks.push([`${mode}: exit status 101`, ended.code === 101, `${ended.code} ${ended.signal}`]);
    checks.push([`${mode}: the error is reported`, thrownErr.includes(line), thrownErr.join("|")]);
  }

  // Building fails when there is no display at all.
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const headless = startProgram(host, ["page", "http://127.0.0.1:9/", "http://127.0.0.1:9"], env);
  const ended = await headless.exited;
  const headlessErr = headless.lines.filter((l) => l.tag === "err").map((l) => l.line).join("|");
  checks.push(["no display: exit status 101", ended.code === 101, String(ended.code)]);
  checks.push(["no display: the build error is reported", /error while running the application: /.test(headlessErr), headlessErr]);
} finally {
  x.stop();
}
process.exit(report(checks));
