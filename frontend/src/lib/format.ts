// Text forms of report values.

export function format_uptime(seconds: number): string {
  const d = Math.floor(seconds / 86400);
  const h = Math.floor((seconds % 86400) / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const parts: string[] = [];
  if (d > 0) parts.push(`${d}d`);
  if (h > 0) parts.push(`${h}h`);
  parts.push(`${m}m`);
  return parts.join(" ");
}

// A number in the page's default text form (512.0 arrives as 512); a null
// size (non-finite on the native side) shows as nothing.
export function num(value: number | null | undefined): string {
  return value === null || value === undefined ? "" : String(value);
}
