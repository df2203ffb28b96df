// A value that copies itself to the clipboard when clicked.
import { toast } from "sonner";
import { cn } from "../../lib/cn";

export interface CopyValueProps {
  value: string | number | null | undefined;
  className?: string;
}

export function CopyValue({ value, className }: CopyValueProps) {
  const shown = value === null || value === undefined ? "-" : String(value);
  const onClick = () => {
    const text = value === null || value === undefined ? "" : String(value);
    if (text === "" || text === "-") return;
    // Without a clipboard (or with a refused write) nothing is shown.
    Promise.resolve()
      .then(() => navigator.clipboard.writeText(text))
      .then(
      () => {
        toast.success("Copied to clipboard", { description: text, duration: 1500 });
      },
      () => {},
    );
  };
  return (
    <span
      title="Click to copy"
      onClick={onClick}
      className={cn(
        "-mx-1 cursor-pointer rounded-[0.25rem] px-1 hover:bg-muted active:bg-muted/80",
        className,
      )}
    >
      {shown}
    </span>
  );
}
