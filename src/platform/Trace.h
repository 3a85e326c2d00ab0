#pragma once
// Diagnostics for the debugger output channel; they never reach a caller.
#include <windows.h>

#include <cstdio>

namespace calvix {

inline void Trace(const char* line) { ::OutputDebugStringA(line); }

template <class... Args>
void TraceFormat(const char* format, Args... args) {
  char line[512];
  std::snprintf(line, sizeof line, format, args...);
  ::OutputDebugStringA(line);
}

}  // namespace calvix
