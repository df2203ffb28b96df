import { describe, expect, it } from "vitest";
import { format_uptime, num } from "./format";

describe("format_uptime", () => {
  it.each([
    [0, "0m"],
    [59, "0m"],
    [60, "1m"],
    [3600, "1h 0m"],
    [86399, "23h 59m"],
    [86400, "1d 0m"],
    [90061, "1d 1h 1m"],
    [273961, "3d 4h 6m"],
  ])("%i seconds is %s", (secs, text) => {
    expect(format_uptime(secs)).toBe(text);
  });
});

describe("num", () => {
  it("shows numbers in their default text form and null as nothing", () => {
    expect(num(512.0)).toBe("512");
    expect(num(237.46)).toBe("237.46");
    expect(num(null)).toBe("");
  });
});
