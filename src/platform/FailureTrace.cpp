/*
 * Formats each traced failure as one line for the debugger output and, if a path is set, appends
 * it to a file. The first Write runs ReadSettingsOnce, which reads the environment or else the
 * registry, fills g_traceFile and then publishes state. From then on an Off state keeps
 * RecordFailure from calling Write, while On lets every call through to the formatting.
 */
#include "platform/FailureTrace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/Handles.h"
#include "platform/RegistryOpen.h"

namespace calvix {

namespace {

constexpr wchar_t kTraceVariable[] = L"CALVIX_FAILURE_TRACE";
constexpr wchar_t kTraceFileVariable[] = L"CALVIX_FAILURE_TRACE_FILE";
constexpr wchar_t kTraceValue[] = L"FailureTrace";
constexpr wchar_t kTraceFileValue[] = L"FailureTraceFile";

// nullopt when the variable is not set at all.
std::optional<std::wstring> EnvironmentText(const wchar_t* name) {
  ::SetLastError(ERROR_SUCCESS);  // an empty variable leaves the last error as it was
  const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional(std::wstring());
  // The size asked for counts the closing zero, the length copied does not: for the value "1",
  // needed is 2 and length is 1. A length of needed or more therefore means the value grew between
  // the calls.
  std::wstring text(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, text.data(), needed);
  if (length >= needed) return std::wstring();  // changed in between: taken as empty
  text.resize(length);
  return text;
}

std::wstring ExpandedPath(const std::wstring& path) {
  const DWORD needed = ::ExpandEnvironmentStringsW(path.c_str(), nullptr, 0);
  if (needed == 0) return path;
  std::wstring expanded(needed, L'\0');
  const DWORD length = ::ExpandEnvironmentStringsW(path.c_str(), expanded.data(), needed);
  if (length == 0 || length > needed) return path;
  // Unlike GetEnvironmentVariableW, this call counts the closing zero on success too, so it is
  // dropped here.
  expanded.resize(length - 1);
  return expanded;
}

std::wstring RegistryPath(HKEY key) {
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExW(key, kTraceFileValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0)
    return std::wstring();
  // The size is in bytes and a stored string may lack its closing zero. The extra element supplies
  // one: "abc" stored in 6 bytes gets 4 elements, the last still zero.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  if (::RegQueryValueExW(key, kTraceFileValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
      ERROR_SUCCESS)
    return std::wstring();
  std::wstring path(buffer.data());  // up to the first NUL, whether the value holds one or not
  return type == REG_EXPAND_SZ ? ExpandedPath(path) : path;
}

FailureTraceSettings RegistrySettings() {
  FailureTraceSettings settings;
  UniqueHkey key;
  if (OpenKeyForReading(HKEY_LOCAL_MACHINE, kFailureTraceKeyPath, key) != ERROR_SUCCESS) return settings;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  const bool switched = ::RegQueryValueExW(key.Get(), kTraceValue, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                           &size) == ERROR_SUCCESS &&
                        type == REG_DWORD && size == sizeof value && value == 1;
  settings.file = RegistryPath(key.Get());
  // A path alone turns the trace on, even beside a FailureTrace value of 0; in the environment, a
  // switch of 0 wins over the path.
  settings.on = switched || !settings.file.empty();
  return settings;
}

// The file the trace appends to, empty for none: written once, by the first failure, before the
// state says On. Plain storage, so that a failure while the module's objects are destroyed still
// finds it; a longer path leaves the trace to the debugger output.
std::array<wchar_t, 1024> g_traceFile{};
INIT_ONCE g_settingsRead = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK ReadSettingsOnce(PINIT_ONCE, PVOID, PVOID*) {
  FailureTraceSettings settings;
  try {
    settings = ReadFailureTraceSettings();
  } catch (...) {
    // An exception must not leave a system callback, so a failed read counts as off. The callback
    // still returns TRUE, which makes that outcome final for the process.
    settings = FailureTraceSettings{};
  }
  // The strict comparison keeps one element for the closing zero, which the zero-filled array
  // already holds: 1023 characters fit, 1024 do not.
  if (settings.file.size() < g_traceFile.size())
    std::copy(settings.file.begin(), settings.file.end(), g_traceFile.begin());
  // The release store comes after the path is copied and pairs with the acquire load in Write, so
  // a thread that sees On also sees the whole path.
  failure_trace::state.store(settings.on ? failure_trace::State::On : failure_trace::State::Off,
                             std::memory_order_release);
  return TRUE;
}

// The file is opened and closed for each line. Append-only access puts each write at the end of
// the file, and the sharing flags let other processes write, rename or delete it meanwhile. If it
// cannot be opened, the line has still reached the debugger output.
void AppendToFile(const wchar_t* path, const char* line, std::size_t length) {
  const UniqueHandle file(::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  ::WriteFile(file.Get(), line, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace

namespace failure_trace {

std::atomic<State> state{State::Unread};

void Write(HRESULT status, const std::source_location& where) noexcept {
  // The calls below may change the last error, which the code that reported the failure may still
  // want to read.
  const DWORD lastError = ::GetLastError();
  ::InitOnceExecuteOnce(&g_settingsRead, ReadSettingsOnce, nullptr, nullptr);
  if (state.load(std::memory_order_acquire) == State::On) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char line[1024];
    // The build writes source places from the source tree's root on (src/<room>/<file>).
    const int length = std::snprintf(
        line, sizeof line,
        "%s(%u): Calvix failure 0x%08lX in %s (%04u-%02u-%02u %02u:%02u:%02u.%03u, process %lu, thread %lu)\r\n",
        where.file_name(), static_cast<unsigned>(where.line()), static_cast<unsigned long>(status),
        where.function_name(), now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
        ::GetCurrentProcessId(), ::GetCurrentThreadId());
    if (length > 0) {
      ::OutputDebugStringA(line);
      // snprintf returns the length the full line would have had, so it is capped at what the
      // buffer holds: a result of 1500 writes 1023 bytes.
      if (g_traceFile[0] != L'\0')
        AppendToFile(g_traceFile.data(), line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
    }
  }
  ::SetLastError(lastError);
}

}  // namespace failure_trace

FailureTraceSettings ReadFailureTraceSettings() {
  const std::optional<std::wstring> switched = EnvironmentText(kTraceVariable);
  std::optional<std::wstring> file = EnvironmentText(kTraceFileVariable);
  // One variable being set, even to nothing, is enough to leave the registry unread.
  if (!switched && !file) return RegistrySettings();
  FailureTraceSettings settings;
  settings.file = file.value_or(std::wstring());
  settings.on = switched ? *switched == L"1" : !settings.file.empty();
  if (!settings.on) settings.file.clear();
  return settings;
}

}  // namespace calvix
