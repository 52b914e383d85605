// Fontconfig keeps its font cache for the life of the process by design; the leak checker is
// told so, once per test binary (include from one source file only).
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}
