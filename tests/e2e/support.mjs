// Helpers of the window tests: a private X display, process output collection, window
// facts from the X server, screenshots.
import { spawn, execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

// Generous: the machine may be loaded; nothing here measures time.
export const WAIT_MS = 180_000;

export async function startXvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    xvfb.on("exit", (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  return { display, stop: () => xvfb.kill("SIGTERM") };
}

// Starts a program and keeps its output lines; waitFor(pred) resolves with the first line
// that matches, from the start of the output.
export function startProgram(path, args, env) {
  const child = spawn(path, args, { env, stdio: ["pipe", "pipe", "pipe"] });
  const lines = [];
  const waiters = [];
  const feed = (stream, tag) => {
    let rest = "";
    stream.on("data", (chunk) => {
      rest += chunk;
      let nl;
      while ((nl = rest.indexOf("\n")) >= 0) {
        const line = rest.slice(0, nl);
        rest = rest.slice(nl + 1);
        lines.push({ tag, line });
        for (const w of [...waiters]) {
          if (w.pred(line, tag)) {
            waiters.splice(waiters.indexOf(w), 1);
            w.resolve(line);
          }
        }
      }
    });
  };
  feed(child.stdout, "out");
  feed(child.stderr, "err");
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return {
    child,
    lines,
    exited,
    waitFor(pred, what) {
      const found = lines.find((l) => pred(l.line, l.tag));
      if (found) return Promise.resolve(found.line);
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`gave up waiting for ${what}`)), WAIT_MS);
        waiters.push({ pred, resolve: (line) => { clearTimeout(timer); resolve(line); } });
        exited.then(({ code }) => {
          clearTimeout(timer);
          reject(new Error(`program ended (${code}) while waiting for ${what}`));
        });
      });
    },
    stop() {
      if (child.exitCode === null) child.kill("SIGTERM");
    },
  };
}

// Window facts as the X server has them: size, title, size hints.
export async function windowFacts(display, title) {
  const env = { ...process.env, DISPLAY: display };
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    try {
      const info = (await run("xwininfo", ["-name", title], { env })).stdout;
      const props = (await run("xprop", ["-name", title, "WM_NORMAL_HINTS", "_NET_WM_NAME", "WM_NAME"], { env })).stdout;
      const width = Number(/Width: (\d+)/.exec(info)?.[1]);
      const height = Number(/Height: (\d+)/.exec(info)?.[1]);
      const mapped = /Map State: IsViewable/.test(info);
      if (mapped) return { width, height, info, props };
    } catch {
      // not there yet
    }
    if (Date.now() > deadline) throw new Error(`no window titled ${title}`);
    await new Promise((r) => setTimeout(r, 500));
  }
}

export async function screenshot(display, file) {
  await run("import", ["-display", display, "-window", "root", file]);
}

export function report(results) {
  let passed = 0;
  let failed = 0;
  for (const [name, ok, detail] of results) {
    if (ok) passed++;
    else failed++;
    console.log(`${ok ? "ok" : "FAILED"} - ${name}${ok ? "" : `: ${detail}`}`);
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

// A run that threw: what it threw, everything the program printed, and the checks so far.
export function reportAbort(error, program, results) {
  console.log(`FAILED - ${error.message}`);
  console.log(program.lines.map((l) => `${l.tag}: ${l.line}`).join("\n"));
  report(results);
  return 1;
}
