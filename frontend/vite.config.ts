// Build and test setup of the page. `--mode mock` (npm run dev) installs the
// development stand-in for the native bridge; production builds never include it.
import { defineConfig } from "vitest/config";
import tailwindcss from "@tailwindcss/vite";

// The page is written against React's API and runs on Preact's compatibility layer,
// a fraction of react-dom's size. The libraries built for React (Radix, TanStack,
// sonner) get the same renderer through these aliases.
const preactForReact = {
  react: "preact/compat",
  "react-dom": "preact/compat",
};

export default defineConfig({
  plugins: [tailwindcss()],
  resolve: { alias: preactForReact },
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
    rollupOptions: {
      // The "use client" lines of the React libraries mean nothing to a page without a
      // server; the bundler's notice about dropping them is noise.
      onwarn(warning, warn) {
        if (warning.code !== "MODULE_LEVEL_DIRECTIVE") warn(warning);
      },
    },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    css: false,
    // Left to Node, these would load React itself from node_modules and render with a
    // second library; inlined, they take the aliases above. Testing Library's main entry
    // is CommonJS, whose require() calls no alias reaches, so its ES module build is used.
    alias: { "@testing-library/react": "@testing-library/react/dist/@testing-library/react.esm.js" },
    server: { deps: { inline: [/@radix-ui\//, /@tanstack\//, "sonner", "@testing-library/react"] } },
  },
});
