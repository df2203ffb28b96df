import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Toaster, toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CopyValue } from "./copy-value";

function setup(value: string | null | undefined, write = vi.fn(() => Promise.resolve())) {
  const user = userEvent.setup();
  Object.defineProperty(navigator, "clipboard", { value: { writeText: write }, configurable: true });
  render(
    <>
      <CopyValue value={value} />
      <Toaster />
    </>,
  );
  return { user, write };
}

describe("CopyValue", () => {
  // Toasts live in one page-wide store; clear it so no test sees another's toast.
  afterEach(async () => {
    toast.dismiss();
    await waitFor(() => expect(toast.getToasts()).toHaveLength(0));
  });

  it("copies the value and shows the toast with it", async () => {
    const { user, write } = setup("------");
    await user.click(screen.getByTitle("Click to copy"));
    expect(write).toHaveBeenCalledWith("------");
    expect(await screen.findByText("Copied to clipboard")).toBeInTheDocument();
    expect(screen.getAllByText("------")).toHaveLength(2);
  });

  it.each([["-"], [""], [null]])("copies nothing for %j", async (value) => {
    const { user, write } = setup(value);
    await user.click(screen.getByTitle("Click to copy"));
    expect(write).not.toHaveBeenCalled();
    expect(screen.queryByText("Copied to clipboard")).not.toBeInTheDocument();
  });

  it("shows - for an absent value", () => {
    setup(undefined);
    expect(screen.getByTitle("Click to copy")).toHaveTextContent(/^-$/);
  });

  it("ignores a refused clipboard write", async () => {
    const { user, write } = setup("10.0.0.1", vi.fn(() => Promise.reject(new Error("denied"))));
    await user.click(screen.getByTitle("Click to copy"));
    expect(write).toHaveBeenCalled();
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.queryByText("Copied to clipboard")).not.toBeInTheDocument();
  });
});
