// The screens the root view switches between; "privacy" has no screen of its own.
export type Vista = "workspace" | "dictionaries" | "vocabulary" | "settings" | "tutorial" | "privacy";
