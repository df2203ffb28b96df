// The component tests must exercise the renderer the page ships with, not a React that
// npm installs beside it for the libraries' peer dependencies.
import { createRequire } from "node:module";
import { render, screen } from "@testing-library/react";
import { options } from "preact";
import { expect, it } from "vitest";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../components/ui/tabs";

it("renders the page's components and Testing Library's through Preact alone", () => {
  const diffed = options.diffed;
  let preactRendered = 0;
  options.diffed = (vnode) => {
    preactRendered++;
    diffed?.(vnode);
  };
  try {
    render(
      <Tabs defaultValue="a">
        <TabsList>
          <TabsTrigger value="a">A</TabsTrigger>
        </TabsList>
        <TabsContent value="a">panel</TabsContent>
      </Tabs>,
    );
  } finally {
    options.diffed = diffed;
  }
  expect(screen.getByRole("tab", { name: "A" })).toHaveAttribute("aria-selected", "true");
  expect(preactRendered).toBeGreaterThan(0);
  const loaded = Object.keys(createRequire(import.meta.url).cache);
  expect(loaded.filter((path) => /\/node_modules\/react(-dom)?\//.test(path))).toEqual([]);
});
