// A stand-in for a system library, planted under the system library's name where a load must
// not look (beside a program). A process that loads it leaves "<its path>.loaded" beside it,
// and the load fails: no code of the stand-in runs beyond this, and the test sees which file
// the loader picked.
#include <windows.h>

#include "platform/Handles.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  constexpr wchar_t kSuffix[] = L".loaded";
  wchar_t path[MAX_PATH + sizeof kSuffix / sizeof kSuffix[0]] = {};
  const DWORD length = ::GetModuleFileNameW(instance, path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    ::lstrcatW(path, kSuffix);
    calvix::UniqueHandle marker(
        ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  ::OutputDebugStringA("a planted stand-in of a system library was loaded\r\n");
  return FALSE;
}
