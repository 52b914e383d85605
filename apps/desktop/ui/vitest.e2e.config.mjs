import { defineConfig } from "vitest/config";

// The end-to-end tests drive the built program: a node environment, one file after the other.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/e2e/**/*.e2e.mjs"],
    fileParallelism: false,
    // Generous: beside the sanitized C++ tests a loaded machine makes the program many times slower.
    testTimeout: 180_000,
    hookTimeout: 120_000,
  },
});
