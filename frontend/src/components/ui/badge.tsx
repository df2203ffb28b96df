// Small labelled pill in one of six colour variants.
import type { HTMLAttributes } from "react";
import { cn } from "../../lib/cn";

export type BadgeVariant = "default" | "secondary" | "outline" | "success" | "warning" | "error";

const variants: Record<BadgeVariant, string> = {
  default: "border-transparent bg-primary text-primary-foreground",
  secondary: "border-transparent bg-secondary text-secondary-foreground",
  outline: "border-border text-foreground",
  success: "border-success-foreground bg-success text-success-foreground",
  warning: "border-warning-foreground bg-warning text-warning-foreground",
  error: "border-error-foreground bg-error text-error-foreground",
};

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement> {
  variant?: BadgeVariant;
  round?: boolean;
}

export function Badge({ variant = "default", round = false, className, ...props }: BadgeProps) {
  return (
    <span
      data-variant={variant}
      className={cn(
        "inline-flex items-center border px-2.5 py-0.5 text-xs font-semibold",
        round ? "rounded-full" : "rounded-md",
        variants[variant],
        className,
      )}
      {...props}
    />
  );
}
