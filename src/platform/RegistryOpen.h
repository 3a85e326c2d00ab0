#pragma once
// Opening a registry key for reading: the 64-bit view first, where 64-bit tools write on
// 64-bit Windows, then this process's own view.
#include <windows.h>

#include "platform/Handles.h"

namespace calvix {

inline LONG OpenKeyForReading(HKEY root, const char* path, UniqueHkey& key, REGSAM extraAccess = 0) {
  const LONG error = ::RegOpenKeyExA(root, path, 0, KEY_READ | KEY_WOW64_64KEY | extraAccess, key.Put());
  if (error == ERROR_SUCCESS) return error;
  return ::RegOpenKeyExA(root, path, 0, KEY_READ | extraAccess, key.Put());
}

}  // namespace calvix
