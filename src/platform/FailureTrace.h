#pragma once
// Where a failure arose. The failure statuses this library makes go through RecordFailure with
// the place in the code that made them: the status helpers and early returns of Status.h,
// NoThrow, ReportError, and Fail for a status made in place. While the failure trace is off, the
// default, that costs one load and one branch. While it is on, each failure becomes one line on
// the debugger output channel (as DebugView shows it), and is appended to a file when one is
// named: "<file>(<line>): Calvix failure 0x<status> in <function> ...".
// A QueryInterface that answers E_NOINTERFACE records nothing: callers ask that to find out.
//
// The switch is read once per process, at the first failure. The environment decides when it
// sets either variable:
//   CALVIX_FAILURE_TRACE=1             on (0: off, whatever the registry says)
//   CALVIX_FAILURE_TRACE_FILE=<path>   on, and appended to that file too
// and otherwise the values under HKEY_LOCAL_MACHINE\SOFTWARE\Vandrel\Calvix:
//   FailureTrace       REG_DWORD, 1: on
//   FailureTraceFile   REG_SZ or REG_EXPAND_SZ path: on, and appended to that file too
#include <windows.h>

#include <atomic>
#include <source_location>
#include <string>

namespace calvix {

inline constexpr char kFailureTraceKeyPath[] = "SOFTWARE\\Vandrel\\Calvix";

struct FailureTraceSettings {
  bool on = false;
  std::wstring file;  // empty: the debugger output channel only
};

// The switch as the environment and the registry say it now; the trace itself reads it once.
// Throws std::bad_alloc.
FailureTraceSettings ReadFailureTraceSettings();

namespace failure_trace {
enum class State : int { Unread, Off, On };
extern std::atomic<State> state;
// Reads the switch if it is still unread, and writes the record if the trace is on. Keeps the
// calling thread's last error.
void Write(HRESULT status, const std::source_location& where) noexcept;
}  // namespace failure_trace

// The one hook: returns status, a failure, after recording where it arose (by default, the
// caller's place).
inline HRESULT RecordFailure(HRESULT status,
                             const std::source_location& where = std::source_location::current()) noexcept {
  if (failure_trace::state.load(std::memory_order_relaxed) != failure_trace::State::Off)
    failure_trace::Write(status, where);
  return status;
}

// For a failure status made here: `return Fail(E_INVALIDARG);`.
inline HRESULT Fail(HRESULT status, const std::source_location& where = std::source_location::current()) noexcept {
  return RecordFailure(status, where);
}

}  // namespace calvix
