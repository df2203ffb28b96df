// Entry: renders the root view into the page shell's root element.
import { createRoot } from "react-dom/client";
import "./index.css";
import { App } from "./App";

if (import.meta.env.MODE === "mock") {
  // Development only: a stand-in for the native side when the page runs in a plain browser.
  const { installDevBridge } = await import("./mock/dev-bridge");
  installDevBridge();
}

createRoot(document.getElementById("root")!).render(<App />);
