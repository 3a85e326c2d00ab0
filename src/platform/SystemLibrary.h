#pragma once
// Loading a system library at run time whatever the calling thread's file-system redirection
// says. On 64-bit Windows a 32-bit thread with redirection off (a file-utility object switches
// it off for its thread, and keeps it off) is shown the native system folder, where the loader
// then finds 64-bit libraries or none: the load fails. The load therefore runs with redirection
// on, and the thread's own setting is put back afterwards.
#include <windows.h>

namespace calvix {

// The system calls the load goes through; tests substitute them to watch the order of calls.
struct LibraryLoadCalls {
  BOOL(WINAPI* disableRedirection)(PVOID* previous) = nullptr;  // null on a system without it
  BOOLEAN(WINAPI* enableRedirection)(BOOLEAN enable) = nullptr;
  BOOL(WINAPI* revertRedirection)(PVOID previous) = nullptr;
  HMODULE(WINAPI* loadLibrary)(LPCSTR name) = nullptr;
};

// The kernel's own functions (the redirection switches only where the system exports them).
LibraryLoadCalls SystemLibraryLoadCalls();

// Replaces the calls for this process until it is called again (null: the system's own).
void SubstituteLibraryLoadCalls(const LibraryLoadCalls* calls);

// LoadLibraryA(name) with the thread's redirection on for the duration of the call: the result
// and the last error are those of the load.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace calvix
