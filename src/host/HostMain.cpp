// calvixhost: the trusted script host of Calvix.
//
//   calvixhost script.vbs|script.js [arguments...]
//
// Unlocks Calvix's extended members for this process with the key configured on the machine,
// then runs the script in-process with the platform's VBScript or JScript engine and a WScript
// object (Echo, Quit, Arguments, Sleep, CreateObject and ConnectObject with event sinking).
// Exit code: the script's WScript.Quit code, else 0; 1 after a script error; 2 for a wrong
// command line or an unreadable script; 3 when Calvix cannot be unlocked.
#include <windows.h>
#include <objbase.h>

#include <optional>
#include <string>
#include <vector>

#include "host/CalvixUnlock.h"
#include "host/ConsoleOutput.h"
#include "host/ScriptErrorMessage.h"
#include "host/ScriptRun.h"
#include "host/ScriptText.h"

using namespace calvix;
using namespace calvix::host;

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kLockedExitCode = 3;

class ConsoleOutput final : public ScriptOutput {
 public:
  void WriteLine(std::wstring_view text) override { out_.WriteLine(text); }
  void WriteError(std::wstring_view text) override { error_.WriteLine(text); }

 private:
  ConsoleStream out_{STD_OUTPUT_HANDLE};
  ConsoleStream error_{STD_ERROR_HANDLE};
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
  if (argc < 2) {
    console.WriteError(L"usage: calvixhost script.vbs|script.js [arguments...]");
    return kUsageExitCode;
  }
  host::ScriptRequest request;
  const std::optional<host::ScriptLanguage> language = host::LanguageOfScript(argv[1]);
  if (!language) {
    console.WriteError(std::wstring(argv[1]) + L": not a .vbs or .js script");
    return kUsageExitCode;
  }
  request.language = *language;
  request.identity.fullName = FullPathOf(argv[1]);
  request.identity.hostFullName = ProgramPath();
  for (int i = 2; i < argc; ++i) request.identity.arguments.emplace_back(argv[i]);
  const HRESULT read = host::ReadScriptFile(request.identity.fullName, &request.text);
  if (FAILED(read)) {
    console.WriteError(request.identity.fullName + L": cannot be read (" +
                       host::HexStatus(static_cast<std::uint32_t>(read)) + L")");
    return kUsageExitCode;
  }

  host::CalvixUnlock unlock;  // outlives the run: the last release would unload Calvix.dll
  const HRESULT unlocked = unlock.Unlock();
  if (FAILED(unlocked)) {
    console.WriteError(std::wstring(L"cannot unlock Calvix: ") + unlock.FailedStep() + L" (" +
                       host::HexStatus(static_cast<std::uint32_t>(unlocked)) + L")");
    return kLockedExitCode;
  }
  host::ScriptRun run(console, EarlyEnd::EndProcess);
  return run.Run(request);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return kUsageExitCode;
  int exitCode = kScriptFailedExitCode;
  {
    ConsoleOutput console;
    try {
      exitCode = RunHost(argc, argv, console);
    } catch (...) {
      console.WriteError(L"calvixhost: out of memory");
    }
  }
  ::CoUninitialize();
  return exitCode;
}
