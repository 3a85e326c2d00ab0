#include "platform/SystemLibrary.h"

#include <optional>

#include "platform/ProcAddress.h"

namespace calvix {

namespace {

std::optional<LibraryLoadCalls> substituted;

LibraryLoadCalls CurrentCalls() { return substituted ? *substituted : SystemLibraryLoadCalls(); }

}  // namespace

LibraryLoadCalls SystemLibraryLoadCalls() {
  const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  LibraryLoadCalls calls;
  calls.disableRedirection = ProcAddress<decltype(calls.disableRedirection)>(kernel, "Wow64DisableWow64FsRedirection");
  calls.enableRedirection = ProcAddress<decltype(calls.enableRedirection)>(kernel, "Wow64EnableWow64FsRedirection");
  calls.revertRedirection = ProcAddress<decltype(calls.revertRedirection)>(kernel, "Wow64RevertWow64FsRedirection");
  calls.loadLibrary = &::LoadLibraryA;
  return calls;
}

void SubstituteLibraryLoadCalls(const LibraryLoadCalls* calls) {
  if (calls)
    substituted = *calls;
  else
    substituted.reset();
}

HMODULE LoadSystemLibrary(const char* name) {
  const LibraryLoadCalls calls = CurrentCalls();
  // Disabling hands back the thread's setting as it was, whatever that was; enabling then turns
  // redirection on for the load, and reverting restores the setting that was handed back.
  PVOID previous = nullptr;
  const bool switchable = calls.disableRedirection && calls.enableRedirection && calls.revertRedirection &&
                          calls.disableRedirection(&previous);
  if (switchable) calls.enableRedirection(TRUE);
  const HMODULE library = calls.loadLibrary(name);
  if (switchable) {
    const DWORD error = ::GetLastError();
    calls.revertRedirection(previous);
    ::SetLastError(error);
  }
  return library;
}

}  // namespace calvix
