// The tests' waits for what the page shows: the same loaded machine that slows a whole test (see
// testTimeout in vite.config.ts) makes a background step such as the file queue's analysis take
// longer than the library's one second, so a wait gives up only after ten.
import { configure } from "@testing-library/react";

configure({ asyncUtilTimeout: 10_000 });
