#pragma once
// Loading a system library at run time from the system folder only, whatever the calling
// thread's file-system redirection says.
//
// A bare name given to LoadLibraryA is looked for in the program's own folder first: a file of
// that name dropped beside the program (a zip unpacked in a user's Downloads folder) would be
// loaded instead of the system's. The load therefore asks the loader for the system folder
// alone, or names the file by its full path in the system folder where the loader cannot be
// asked.
//
// On 64-bit Windows a 32-bit thread with redirection off (a file-utility object switches it off
// for its thread, and keeps it off) is shown the native system folder, where the loader then
// finds 64-bit libraries or none: the load fails. The load therefore runs with redirection on,
// and the thread's own setting is put back afterwards.
#include <windows.h>

namespace calvix {

// The system calls the load goes through; tests substitute them to watch the order of calls.
struct LibraryLoadCalls {
  BOOL(WINAPI* disableRedirection)(PVOID* previous) = nullptr;  // null on a system without it
  BOOLEAN(WINAPI* enableRedirection)(BOOLEAN enable) = nullptr;
  BOOL(WINAPI* revertRedirection)(PVOID previous) = nullptr;
  HMODULE(WINAPI* loadLibrary)(LPCSTR name, HANDLE reserved, DWORD flags) = nullptr;
  // The loader takes LOAD_LIBRARY_SEARCH_SYSTEM32 (from Windows 8, and on Windows 7 with its
  // loader update): exactly where the kernel exports AddDllDirectory.
  bool searchesSystemFolder = false;
};

// The kernel's own functions (the redirection switches only where the system exports them).
LibraryLoadCalls SystemLibraryLoadCalls();

// Replaces the calls for this process until it is called again (null: the system's own).
void SubstituteLibraryLoadCalls(const LibraryLoadCalls* calls);

// Loads the library of the bare file name `name` from the system folder, with the thread's
// redirection on for the duration of the call: the result and the last error are those of the
// load (ERROR_MOD_NOT_FOUND for a name the system folder does not hold).
HMODULE LoadSystemLibrary(const char* name);

}  // namespace calvix
