// Buttons in a filled and an outlined variant.
import type { ButtonHTMLAttributes } from "react";
import { cn } from "../../lib/cn";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: "default" | "outline";
}

export function Button({ variant = "default", className, type = "button", ...props }: ButtonProps) {
  return (
    <button
      type={type}
      data-variant={variant}
      className={cn(
        "inline-flex h-9 cursor-pointer items-center justify-center rounded-md px-4 text-sm font-medium whitespace-nowrap transition-colors",
        "focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none",
        variant === "default"
          ? "bg-primary text-primary-foreground shadow-xs hover:bg-primary/90"
          : "border border-input bg-transparent shadow-xs hover:bg-accent hover:text-accent-foreground",
        className,
      )}
      {...props}
    />
  );
}
