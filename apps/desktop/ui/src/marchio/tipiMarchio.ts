// The record the brand command answers, in a module of its own: the command map of the bridge and
// the brand's provider both read it.

// The organisation brand of the installation as the program gives it: a name and a colour.
export type Brand = { name: string; color: string | null };
