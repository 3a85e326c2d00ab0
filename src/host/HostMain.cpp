// calvixhost: the trusted script host of Calvix.
//
//   calvixhost [//nologo] [//logo] [//B] [//I] [//T:nn] script.vbs|script.js [arguments...]
//
// Reads its command line as cscript.exe does (every "//" argument is the host's, wherever it
// stands), so that a script moves between the two unchanged. Unlocks Calvix's extended members for this process with
// the key configured on the machine, then runs the script in-process with the platform's VBScript or JScript engine and
// a WScript object (Echo, Quit, Arguments, Sleep, CreateObject and ConnectObject with event sinking). Exit code: the
// script's WScript.Quit code, else 0; 1 after a script error; 2 for a wrong command line or an unreadable script; 3
// when Calvix cannot be unlocked.
#include <windows.h>
#include <objbase.h>

#include <optional>
#include <string>
#include <vector>

#include "CalvixVersion.h"
#include "host/CalvixUnlock.h"
#include "host/ConsoleOutput.h"
#include "host/HostCommandLine.h"
#include "host/ScriptErrorMessage.h"
#include "host/ScriptRun.h"
#include "host/ScriptText.h"
#include "platform/ProcAddress.h"

using namespace calvix;
using namespace calvix::host;

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kLockedExitCode = 3;

constexpr wchar_t kUsage[] = L"usage: calvixhost [//nologo] [//B] [//T:nn] script.vbs|script.js [arguments...]";

class ConsoleOutput final : public ScriptOutput {
 public:
  void WriteLine(std::wstring_view text) override { out_.WriteLine(text); }
  void WriteError(std::wstring_view text) override {
    if (!quietScriptErrors_) error_.WriteLine(text);
  }
  void WriteHostError(std::wstring_view text) { error_.WriteLine(text); }
  // //B: the script's errors are not shown; the exit code still says that it failed.
  void QuietScriptErrors() { quietScriptErrors_ = true; }

 private:
  ConsoleStream out_{STD_OUTPUT_HANDLE};
  ConsoleStream error_{STD_ERROR_HANDLE};
  bool quietScriptErrors_ = false;
};

std::wstring FullPathOf(const wchar_t* path) {
  const DWORD size = ::GetFullPathNameW(path, 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path, size, full.data(), nullptr);
  full.resize(length < size ? length : 0);
  return full.empty() ? std::wstring(path) : full;
}

std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

int RunHost(int argc, wchar_t** argv, ConsoleOutput& console) {
  std::wstring error;
  const std::optional<HostCommandLine> line =
      ParseHostCommandLine(std::vector<std::wstring>(argv + 1, argv + argc), error);
  if (!line) {
    console.WriteHostError(L"calvixhost: " + error);
    console.WriteHostError(kUsage);
    return kUsageExitCode;
  }
  if (line->logo) {
    console.WriteLine(L"Calvix Script Host version " CALVIX_VERSION_WIDE);
    console.WriteLine(L"");
  }
  host::ScriptRequest request;
  const std::optional<host::ScriptLanguage> language = host::LanguageOfScript(line->script);
  if (!language) {
    console.WriteHostError(line->script + L": not a .vbs or .js script");
    return kUsageExitCode;
  }
  request.language = *language;
  request.identity.fullName = FullPathOf(line->script.c_str());
  request.identity.hostFullName = ProgramPath();
  request.identity.arguments = line->arguments;
  request.identity.interactive = !line->batch;
  const HRESULT read = host::ReadScriptFile(request.identity.fullName, &request.text);
  if (FAILED(read)) {
    console.WriteHostError(request.identity.fullName + L": cannot be read (" +
                           host::HexStatus(static_cast<std::uint32_t>(read)) + L")");
    return kUsageExitCode;
  }

  host::CalvixUnlock unlock;  // outlives the run: the last release would unload Calvix.dll
  const HRESULT unlocked = unlock.Unlock();
  if (FAILED(unlocked)) {
    console.WriteHostError(std::wstring(L"cannot unlock Calvix: ") + unlock.FailedStep() + L" (" +
                           host::HexStatus(static_cast<std::uint32_t>(unlocked)) + L")");
    return kLockedExitCode;
  }
  if (line->batch) console.QuietScriptErrors();
  request.timeLimitSeconds = line->timeLimitSeconds;
  host::ScriptRun run(console, EarlyEnd::EndProcess);
  return run.Run(request);
}

// Libraries loaded by name from here on (by this program, the script engines, Calvix, the
// objects a script creates) come from the system folder or from a full path, never from this
// program's folder or the current one: both may be a user's Downloads folder, where a file named
// like a system library could have been dropped. Where the loader lacks the switch, at least the
// current folder leaves the search. This program imports only libraries the system always maps
// from its own folder, so nothing was looked for beside it before this runs.
void RestrictLibrarySearch() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto setDefault =
      ProcAddress<SetDefaultDllDirectoriesFn>(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) ::SetDllDirectoryW(L"");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  RestrictLibrarySearch();
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return kUsageExitCode;
  int exitCode = kScriptFailedExitCode;
  {
    ConsoleOutput console;
    try {
      exitCode = RunHost(argc, argv, console);
    } catch (...) {
      console.WriteHostError(L"calvixhost: out of memory");
    }
  }
  ::CoUninitialize();
  return exitCode;
}
