// Filterable, sortable table of every service, rendering only the rows near the view.
import { useMemo, useRef, useState } from "react";
import {
  flexRender,
  getCoreRowModel,
  getFilteredRowModel,
  getSortedRowModel,
  useReactTable,
  type ColumnDef,
  type ColumnFiltersState,
  type SortingState,
} from "@tanstack/react-table";
import { useVirtualizer } from "@tanstack/react-virtual";
import type { ServiceUnit } from "../../types";
import { cn } from "../../lib/cn";
import { Button } from "../ui/button";
import { Input } from "../ui/input";

const SCOPES = ["all", "system", "user"] as const;
type Scope = (typeof SCOPES)[number];

export const ROW_HEIGHT = 28;
export const OVERSCAN = 20;

function statusClass(status: string): string | undefined {
  if (status === "running" || status === "active") return "text-success-foreground";
  if (status === "failed" || status === "error") return "text-error-foreground";
  return undefined;
}

// Sorting, the comparison per column (by the values from the eleventh row on),
// the direction for a new key and ties by index are the table model's defaults.
const columns: ColumnDef<ServiceUnit>[] = [
  { accessorKey: "scope", header: "Scope", size: 60 },
  {
    accessorKey: "name",
    header: "Name",
    size: 280,
    cell: (info) => <span className="font-mono">{info.getValue<string>()}</span>,
  },
  {
    accessorKey: "status",
    header: "Status",
    size: 80,
    cell: (info) => {
      const status = info.getValue<string>();
      return <span className={statusClass(status)}>{status}</span>;
    },
  },
  { accessorKey: "description", header: "Description" },
];

export function ServicesTable({ units }: { units: ServiceUnit[] }) {
  const [scope, setScope] = useState<Scope>("all");
  const [sorting, setSorting] = useState<SortingState>([]);
  const [columnFilters, setColumnFilters] = useState<ColumnFiltersState>([]);

  const data = useMemo(() => (scope === "all" ? units : units.filter((u) => u.scope === scope)), [units, scope]);

  const table = useReactTable({
    data,
    columns,
    state: { sorting, columnFilters },
    onSortingChange: setSorting,
    onColumnFiltersChange: setColumnFilters,
    getCoreRowModel: getCoreRowModel(),
    getFilteredRowModel: getFilteredRowModel(),
    getSortedRowModel: getSortedRowModel(),
  });

  const nameColumn = table.getColumn("name")!;
  const filterText = (nameColumn.getFilterValue() as string | undefined) ?? "";
  const passing = table.getFilteredRowModel().rows.length;
  const rows = table.getRowModel().rows;

  const scrollRef = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: OVERSCAN,
  });
  const items = virtualizer.getVirtualItems();
  const padTop = items.length > 0 ? items[0].start : 0;
  const padBottom = items.length > 0 ? virtualizer.getTotalSize() - items[items.length - 1].end : 0;

  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-2">
        <Input
          placeholder="Filter services..."
          value={filterText}
          onChange={(e) => nameColumn.setFilterValue(e.target.value)}
          className="h-8 flex-1 text-xs"
        />
        <div className="flex gap-1">
          {SCOPES.map((s) => (
            <Button
              key={s}
              variant={scope === s ? "default" : "outline"}
              className="h-8 px-3 text-xs"
              onClick={() => setScope(s)}
            >
              {s.charAt(0).toUpperCase() + s.slice(1)}
            </Button>
          ))}
        </div>
      </div>
      <p className="text-xs text-muted-foreground" data-testid="services-count">
        Showing {passing} of {units.length} services
      </p>
      <div ref={scrollRef} className="max-h-96 overflow-auto rounded-md border" data-testid="services-scroll">
        <table className="w-full min-w-[570px] table-fixed text-xs">
          <thead className="sticky top-0 z-10 bg-background">
            {table.getHeaderGroups().map((group) => (
              <tr key={group.id} className="border-b">
                {group.headers.map((header) => {
                  const sorted = header.column.getIsSorted();
                  return (
                    <th
                      key={header.id}
                      style={header.column.id === "description" ? undefined : { width: header.getSize() }}
                      className="cursor-pointer px-2 py-1 text-left font-medium whitespace-nowrap text-muted-foreground select-none"
                      onClick={header.column.getToggleSortingHandler()}
                    >
                      {flexRender(header.column.columnDef.header, header.getContext())}
                      {sorted === "asc" ? " ^" : sorted === "desc" ? " v" : null}
                    </th>
                  );
                })}
              </tr>
            ))}
          </thead>
          <tbody>
            {rows.length === 0 ? (
              <tr>
                <td colSpan={columns.length} className="h-16 text-center text-muted-foreground">
                  No services match the filter.
                </td>
              </tr>
            ) : (
              <>
                {padTop > 0 && (
                  <tr aria-hidden style={{ height: padTop }}>
                    <td colSpan={columns.length} />
                  </tr>
                )}
                {items.map((item) => {
                  const row = rows[item.index];
                  return (
                    <tr
                      key={row.id}
                      data-row
                      style={{ height: ROW_HEIGHT }}
                      className="border-b transition-colors hover:bg-muted/50"
                    >
                      {row.getVisibleCells().map((cell) => (
                        <td key={cell.id} className={cn("truncate px-2 py-0.5")}>
                          {flexRender(cell.column.columnDef.cell, cell.getContext())}
                        </td>
                      ))}
                    </tr>
                  );
                })}
                {padBottom > 0 && (
                  <tr aria-hidden style={{ height: padBottom }}>
                    <td colSpan={columns.length} />
                  </tr>
                )}
              </>
            )}
          </tbody>
        </table>
      </div>
    </div>
  );
}
