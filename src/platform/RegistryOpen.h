#pragma once
// Opening a registry key for reading: the 64-bit view first, where 64-bit tools write on
// 64-bit Windows, then this process's own view.
#include <windows.h>

#include "platform/Handles.h"

namespace calvix {

namespace registry_open {
inline LONG Open(HKEY root, const char* path, DWORD options, REGSAM access, UniqueHkey& key) {
  return ::RegOpenKeyExA(root, path, options, access, key.Put());
}
inline LONG Open(HKEY root, const wchar_t* path, DWORD options, REGSAM access, UniqueHkey& key) {
  return ::RegOpenKeyExW(root, path, options, access, key.Put());
}
}  // namespace registry_open

// path is an ANSI or a UTF-16 name below root; options as RegOpenKeyEx takes them
// (REG_OPTION_OPEN_LINK opens a link key itself rather than the key it points at). openedView,
// when given, receives the view flag of the attempt that opened the key (KEY_WOW64_64KEY or 0),
// for a later call that must reach the same key.
template <class Char>
LONG OpenKeyForReading(HKEY root, const Char* path, UniqueHkey& key, REGSAM extraAccess = 0, DWORD options = 0,
                       REGSAM* openedView = nullptr) {
  REGSAM view = KEY_WOW64_64KEY;
  LONG error = registry_open::Open(root, path, options, KEY_READ | view | extraAccess, key);
  if (error != ERROR_SUCCESS) {
    view = 0;
    error = registry_open::Open(root, path, options, KEY_READ | extraAccess, key);
  }
  if (openedView) *openedView = view;
  return error;
}

}  // namespace calvix
