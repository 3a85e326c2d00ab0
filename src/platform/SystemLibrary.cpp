#include "platform/SystemLibrary.h"

#include <cstring>
#include <optional>

#include "platform/ProcAddress.h"

namespace calvix {

namespace {

std::optional<LibraryLoadCalls> substituted;

LibraryLoadCalls CurrentCalls() { return substituted ? *substituted : SystemLibraryLoadCalls(); }

// The full path of `name` in the system folder, for a loader that cannot be told to search it
// alone. Without allocation: the load runs inside constructors that must not throw.
bool PathInSystemFolder(const char* name, char (&path)[MAX_PATH]) {
  const UINT length = ::GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;  // the system's last error
  const size_t nameLength = std::strlen(name);
  if (length + 1 + nameLength >= MAX_PATH) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  path[length] = '\\';
  std::memcpy(path + length + 1, name, nameLength + 1);
  return true;
}

HMODULE LoadFromSystemFolder(const LibraryLoadCalls& calls, const char* name) {
  if (calls.searchesSystemFolder) return calls.loadLibrary(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  char path[MAX_PATH];
  if (!PathInSystemFolder(name, path)) return nullptr;
  return calls.loadLibrary(path, nullptr, 0);
}

}  // namespace

LibraryLoadCalls SystemLibraryLoadCalls() {
  const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  LibraryLoadCalls calls;
  calls.disableRedirection = ProcAddress<decltype(calls.disableRedirection)>(kernel, "Wow64DisableWow64FsRedirection");
  calls.enableRedirection = ProcAddress<decltype(calls.enableRedirection)>(kernel, "Wow64EnableWow64FsRedirection");
  calls.revertRedirection = ProcAddress<decltype(calls.revertRedirection)>(kernel, "Wow64RevertWow64FsRedirection");
  calls.loadLibrary = &::LoadLibraryExA;
  calls.searchesSystemFolder = ::GetProcAddress(kernel, "AddDllDirectory") != nullptr;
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
  const HMODULE library = LoadFromSystemFolder(calls, name);
  if (switchable) {
    const DWORD error = ::GetLastError();
    calls.revertRedirection(previous);
    ::SetLastError(error);
  }
  return library;
}

}  // namespace calvix
