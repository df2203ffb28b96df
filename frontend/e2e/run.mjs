// Browser checks of the built page in Debian's Chromium, with the native side
// replaced by an injected stand-in. Screenshots go to $VELTO_SCREENSHOT_DIR
// (default: a fresh folder under the system temp dir).
import { chromium } from "playwright-core";
import { mkdtemp, mkdir, readFile, rm } from "node:fs/promises";
import { existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import assert from "node:assert/strict";
import { serveDist } from "./serve.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(here, "../dist");
if (!existsSync(join(dist, "index.html"))) {
  console.error("dist/index.html is missing: run `npm run build` first");
  process.exit(1);
}

const report = JSON.parse(await readFile(resolve(here, "../src/test/fixtures/report.json"), "utf8"));
const printing = JSON.parse(await readFile(resolve(here, "../src/test/fixtures/printing.json"), "utf8"));
const mockSource = await readFile(resolve(here, "mock-native.js"), "utf8");
const starting = { report: null, status: { phase: "starting", message: "Starting..." }, session: null, connection_status: null, error: null };
const initScript = (state) => `(${mockSource.trim()})(${JSON.stringify({ state })});`;

const shots = process.env.VELTO_SCREENSHOT_DIR ?? (await mkdtemp(join(tmpdir(), "velto-page-shots-")));
await mkdir(shots, { recursive: true });
const userDataDir = await mkdtemp(join(tmpdir(), "velto-chromium-"));
const server = await serveDist(dist);

const context = await chromium.launchPersistentContext(userDataDir, {
  executablePath: "/usr/bin/chromium",
  headless: false, // the switch below runs it headless
  args: [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
  viewport: { width: 1024, height: 768 },
});
await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url.replace(/\/$/, "") });

let passed = 0;
let failed = 0;
async function check(name, body) {
  try {
    await body();
    passed++;
    console.log(`ok - ${name}`);
  } catch (err) {
    failed++;
    console.log(`not ok - ${name}\n${String(err?.stack ?? err).replace(/^/gm, "    ")}`);
  }
}

async function openPage(state) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  // Anything but the local server is a fault of the page.
  await page.route("**/*", (route) =>
    route.request().url().startsWith(server.url) ? route.continue() : route.abort(),
  );
  await page.addInitScript({ content: initScript(state) });
  await page.goto(server.url);
  return { page, errors };
}

// Screenshots are for looking at; let hover and colour transitions settle first.
async function shoot(page, name) {
  await page.mouse.move(0, 0);
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(shots, name), fullPage: true });
}

const emit = (page, event, payload) => page.evaluate(([e, p]) => window.__veltoTest.emit(e, p), [event, payload]);
const badge = (page) => page.locator("main [data-variant]").filter({ hasText: /Connect|Disconnected|agent/ }).first();

try {
  const { page, errors } = await openPage(starting);

  await check("the page shows the progress and follows the session through events", async () => {
    await page.getByText("Starting...").waitFor();
    assert.equal(await page.getByTitle("Click to copy").first().textContent(), "------");
    assert.equal(await badge(page).textContent(), "Connecting...");
    const calls = await page.evaluate(() => window.__veltoTest.calls);
    assert.deepEqual(calls, [...Array(5).fill("plugin:event|listen"), "get_current_state"]);
    await shoot(page, "loading.png");

    await emit(page, "diagnostic-status", { phase: "collecting", message: "Collecting diagnostics..." });
    await page.getByText("Collecting diagnostics...").waitFor();
    await emit(page, "diagnostic-report", report);
    await page.getByText("System Information").waitFor();
    assert.equal(await badge(page).textContent(), "Disconnected");
    await emit(page, "diagnostic-session", { code: "K7Q2XM", connected: true });
    await page.getByText("K7Q2XM").waitFor();
    assert.equal(await badge(page).textContent(), "Waiting for agent...");
    await emit(page, "diagnostic-connection-status", { connected: true, code: "K7Q2XM", agent_connected: true });
    await page.getByText("Agent Connected").waitFor();
  });

  await check("the dark theme is in force", async () => {
    const [bg, fg] = await page.evaluate(() => [getComputedStyle(document.body).backgroundColor, getComputedStyle(document.body).color]);
    assert.equal(bg, "oklch(0.13 0.004 285.823)");
    assert.equal(fg, "oklch(0.985 0 0)");
  });

  await check("each tab is reached with the arrow keys and only its panel is there", async () => {
    const tabs = ["System", "Hardware", "Network", "Video", "Services", "VPN", "Security", "Printing", "Warnings"];
    // Arrow keys move the focus on a timer, so wait for each selection.
    const selected = (name) =>
      page.waitForFunction(
        (n) => document.querySelector("[role=tab][aria-selected=true]")?.textContent?.startsWith(n),
        name,
        { timeout: 5000 },
      );
    await page.getByRole("tab", { name: "System" }).focus();
    for (let i = 0; i < tabs.length; i++) {
      if (i > 0) await page.keyboard.press("ArrowRight");
      await selected(tabs[i]);
      const panels = await page.evaluate(
        () => [...document.querySelectorAll("[role=tabpanel]")].filter((p) => !p.parentElement.closest("[role=tabpanel]")).length,
      );
      assert.equal(panels, 1, tabs[i]);
      await shoot(page, `tab-${tabs[i].toLowerCase()}.png`);
    }
    await page.keyboard.press("ArrowRight");
    await selected("System");
  });

  await check("the services table filters and keeps only the rows near the view in the page", async () => {
    await page.getByRole("tab", { name: /^Services/ }).click();
    const rows = page.locator("tr[data-row]");
    const count = page.getByTestId("services-count");
    assert.equal(await count.textContent(), "Showing 198 of 198 services");
    // 384 px show about 13 rows; 20 more are kept below.
    assert.ok((await rows.count()) <= 35, `rows in the page: ${await rows.count()}`);
    const box = page.getByTestId("services-scroll");
    await box.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await page.waitForFunction(() => {
      const r = document.querySelectorAll("tr[data-row]");
      return r[r.length - 1]?.textContent?.startsWith("systemXboxNetApiSvc");
    });
    assert.ok((await rows.count()) <= 35);
    const height = await box.evaluate((el) => el.scrollHeight);
    assert.ok(height >= 198 * 28, `scroll height ${height}`);

    await page.getByPlaceholder("Filter services...").fill("WIN");
    assert.equal(await count.textContent(), "Showing 4 of 198 services");
    await page.getByRole("columnheader", { name: "Name" }).click();
    const names = await rows.evaluateAll((trs) => trs.map((tr) => tr.children[1].textContent));
    // Four rows compare by code units as they are.
    assert.deepEqual(names, ["WinDefend", "WinHttpAutoProxySvc", "WinRM", "Winmgmt"]);
    await page.getByRole("button", { name: "User" }).click();
    await page.getByText("No services match the filter.").waitFor();
    await shoot(page, "services-filtered.png");
  });

  await check("clicking a value copies it and shows the toast", async () => {
    await page.getByText("K7Q2XM").click();
    const toast = page.locator("[data-sonner-toast]").filter({ hasText: "Copied to clipboard" });
    await toast.waitFor();
    assert.equal(await toast.locator("[data-description]").textContent(), "K7Q2XM");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "K7Q2XM");
    await page.locator("[data-sonner-toast][data-mounted=true]").waitFor();
    await shoot(page, "copy-toast.png");
    await toast.waitFor({ state: "detached", timeout: 10000 });
  });

  await check("no text on the page can be selected", async () => {
    await page.getByRole("tab", { name: "System" }).click();
    const card = await page.getByText("System Information").boundingBox();
    await page.mouse.move(card.x - 5, card.y - 5);
    await page.mouse.down();
    await page.mouse.move(card.x + 700, card.y + 200, { steps: 5 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => String(window.getSelection())), "");
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector("td, span")).userSelect), "none");
  });

  await check("a newer report updates the open tab in place", async () => {
    await page.getByRole("tab", { name: "Printing" }).click();
    await page.getByText("Spooler Not Running").waitFor();
    await emit(page, "diagnostic-report", { ...report, printing, errors: [] });
    await page.getByText("Spooler Running").waitFor();
    assert.equal(await page.getByRole("tab", { name: "Printing" }).getAttribute("aria-selected"), "true");
    assert.equal(await page.getByRole("tab", { name: /^Warnings/ }).count(), 0);
    await page.getByText("CUPS Error Log (2 lines)").click();
    await page.getByText("Printer not responding", { exact: false }).waitFor();
    await shoot(page, "printing-working.png");
  });

  await check("the page raised no script errors", async () => {
    assert.deepEqual(errors.map(String), []);
  });
  await page.close();

  await check("a page loaded after the session shows it from the current state alone", async () => {
    const done = {
      report,
      status: { phase: "ready", message: "Ready" },
      session: { code: "K7Q2XM", connected: true },
      connection_status: null,
      error: null,
    };
    const { page: late } = await openPage(done);
    await late.getByText("System Information").waitFor();
    assert.equal(await late.getByText("K7Q2XM").count(), 1);
    assert.equal(await badge(late).textContent(), "Waiting for agent...");
    await late.close();
  });

  await check("with scripts off the page says so, already dark", async () => {
    const off = await context.newPage();
    const cdp = await context.newCDPSession(off);
    await cdp.send("Emulation.setScriptExecutionDisabled", { value: true });
    await off.goto(server.url);
    assert.equal((await off.locator("body").innerText()).trim(), "You need to enable JavaScript to run this app.");
    const bg = await off.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(bg, "oklch(0.13 0.004 285.823)");
    await off.screenshot({ path: join(shots, "noscript.png") });
    await off.close();
  });
} finally {
  await context.close();
  await server.close();
  await rm(userDataDir, { recursive: true, force: true });
}

console.log(`screenshots: ${shots}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
