// Root view: shows the live values of the session with the native side.
import { useEffect, useState, useSyncExternalStore, type CSSProperties } from "react";
import { Toaster } from "sonner";
import { startLiveSession, type LiveSession } from "./lib/live-session";
import { StatusHeader } from "./components/StatusHeader";
import { ReportView } from "./components/ReportView";

// `session` is the one the script starts before anything else (session.ts), so that the
// listeners are being registered while the view is built; without it App starts its own.
export function App({ session: started }: { session?: LiveSession }) {
  const [session] = useState(() => started ?? startLiveSession());
  const { report, code, connection, statusText, error } = useSyncExternalStore(session.subscribe, session.values);
  const loading = !report && !error;
  useEffect(() => () => session.stop(), [session]);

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
