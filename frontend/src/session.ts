// The page's one session with the native side, started as the first thing the script does:
// main.tsx imports this before the view's modules, whose loading and first render take
// longer than the native side should wait for the page's first call.
import { startLiveSession } from "./lib/live-session";

if (import.meta.env.MODE === "mock") {
  // Development only: a stand-in for the native side when the page runs in a plain browser.
  const { installDevBridge } = await import("./mock/dev-bridge");
  installDevBridge();
}

export const session = startLiveSession();
