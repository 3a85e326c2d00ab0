#pragma once
// Opening a registry key for reading: the 64-bit view first, where 64-bit tools write on
// 64-bit Windows, then the 32-bit programs' view. Both builds open the same keys.
#include <windows.h>

#include "platform/Handles.h"

namespace calvix {

// The view a 32-bit process opens when it names none: its own, the 32-bit programs' keys
// (Wow6432Node) on 64-bit Windows, the only view on 32-bit Windows. A 64-bit process names it,
// so that a read reaches the key the 32-bit build reads. 0 in the 32-bit build.
inline constexpr REGSAM kThirtyTwoBitView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : 0;

// access with the view the 32-bit build reaches, when it names no view of its own.
inline constexpr REGSAM InThirtyTwoBitBuildsView(REGSAM access) {
  return (access & (KEY_WOW64_64KEY | KEY_WOW64_32KEY)) != 0 ? access : access | kThirtyTwoBitView;
}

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
// when given, receives the view flag of the attempt that opened the key (KEY_WOW64_64KEY or
// kThirtyTwoBitView), for a later call that must reach the same key.
template <class Char>
LONG OpenKeyForReading(HKEY root, const Char* path, UniqueHkey& key, REGSAM extraAccess = 0, DWORD options = 0,
                       REGSAM* openedView = nullptr) {
  REGSAM view = KEY_WOW64_64KEY;
  LONG error = registry_open::Open(root, path, options, KEY_READ | view | extraAccess, key);
  if (error != ERROR_SUCCESS) {
    view = kThirtyTwoBitView;
    error = registry_open::Open(root, path, options, KEY_READ | view | extraAccess, key);
  }
  if (openedView) *openedView = view;
  return error;
}

}  // namespace calvix
