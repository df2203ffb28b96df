// Build and test setup of the page. `--mode mock` (npm run dev) installs the
// development stand-in for the native bridge; production builds never include it.
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  publicDir: false,
  clearScreen: false,
  server: { port: 1420, strictPort: true, host: "127.0.0.1" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    // Both web views (WebView2, WebKitGTK) take oklch colours as written; older
    // targets would add hex and lab copies of every token.
    cssTarget: ["chrome111", "edge111", "safari16.4", "firefox128"],
    modulePreload: false,
    assetsInlineLimit: 0,
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    css: false,
  },
});
