// Entry: renders the root view into the page shell's root element.
import { session } from "./session";
import { createRoot } from "react-dom/client";
import "./index.css";
import { App } from "./App";

createRoot(document.getElementById("root")!).render(<App session={session} />);
