#pragma once
// Typed look-up of a function exported by a loaded library (null module or missing name: null).
#include <windows.h>

namespace calvix {

template <class Function>
Function ProcAddress(HMODULE module, const char* name) {
  if (!module) return nullptr;
  // GetProcAddress hands out a generic function pointer; going through void(*)() tells the
  // compiler that the cast to the real signature is intended.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

}  // namespace calvix
