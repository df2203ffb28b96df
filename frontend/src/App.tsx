// Root view: keeps the live state fed by the native events and the current state.
import { useEffect, useState, type CSSProperties } from "react";
import { Toaster } from "sonner";
import { listen, invoke, type UnlistenFn } from "./bridge";
import type { ConnectionStatus, DiagnosticReport, ErrorPayload, SessionInfo, StatusPayload } from "./types";
import { mergeCurrentState } from "./lib/live-state";
import { StatusHeader } from "./components/StatusHeader";
import { ReportView } from "./components/ReportView";

export function App() {
  const [report, setReport] = useState<DiagnosticReport | null>(null);
  const [code, setCode] = useState<string | null>(null);
  const [connection, setConnection] = useState<ConnectionStatus | null>(null);
  const [statusText, setStatusText] = useState("Starting...");
  const [error, setError] = useState<string | null>(null);
  const loading = !report && !error;

  useEffect(() => {
    let disposed = false;
    const removals: UnlistenFn[] = [];

    // Each registration waits for the one before it; the state is asked for only
    // once every listener is in place, so no event can slip between the two.
    const registrations: Array<() => Promise<UnlistenFn>> = [
      () => listen<StatusPayload>("diagnostic-status", (e) => setStatusText(e.payload.message)),
      () => listen<DiagnosticReport>("diagnostic-report", (e) => setReport(e.payload)),
      () =>
        listen<SessionInfo>("diagnostic-session", (e) => {
          setCode(e.payload.code);
          setConnection({ connected: e.payload.connected, code: e.payload.code, agent_connected: false });
        }),
      () => listen<ConnectionStatus>("diagnostic-connection-status", (e) => setConnection(e.payload)),
      () => listen<ErrorPayload>("diagnostic-error", (e) => setError(e.payload.message)),
    ];

    (async () => {
      for (const register of registrations) {
        let removal: UnlistenFn;
        try {
          removal = await register();
        } catch (err) {
          console.error("Failed to register listener:", err);
          return;
        }
        if (disposed) {
          removal();
          return;
        }
        removals.push(removal);
      }
      try {
        const answer = await invoke("get_current_state");
        if (disposed) return;
        const update = mergeCurrentState(answer);
        if ("report" in update) setReport(update.report!);
        if ("code" in update) setCode(update.code!);
        if ("connection" in update) setConnection(update.connection!);
        if ("error" in update) setError(update.error!);
        setStatusText(update.statusText!);
      } catch (err) {
        console.error("Failed to fetch cached state:", err);
      }
    })();

    return () => {
      disposed = true;
      for (const removal of removals) removal();
    };
  }, []);

  return (
    <>
      <main className="mx-auto max-w-[1200px] p-4">
        <StatusHeader code={code} status={connection} loading={loading} error={error} />
        {loading && <p className="text-muted-foreground">{statusText}</p>}
        {report && <ReportView report={report} mode="desktop" />}
      </main>
      <Toaster
        theme="dark"
        position="bottom-right"
        visibleToasts={3}
        duration={1500}
        style={
          {
            "--normal-bg": "var(--background)",
            "--normal-text": "var(--foreground)",
            "--normal-border": "var(--border)",
          } as CSSProperties
        }
        toastOptions={{
          classNames: {
            toast: "shadow-lg!",
            description: "text-muted-foreground!",
          },
        }}
      />
    </>
  );
}
