#include "gate/GateKeySetting.h"

#include <windows.h>

#include "platform/Handles.h"

namespace calvix {

namespace {

// The 64-bit view first, where 64-bit tools write on 64-bit Windows; then this process's own view.
UniqueHkey OpenGateKey() {
  UniqueHkey key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGateKeyPath, 0, KEY_READ | KEY_WOW64_64KEY, key.Put()) == ERROR_SUCCESS)
    return key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGateKeyPath, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) key = UniqueHkey();
  return key;
}

std::optional<std::uint32_t> ReadDword(HKEY key, const char* name) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return std::nullopt;
  return value;
}

}  // namespace

GateKey ReadGateKey() {
  const UniqueHkey key = OpenGateKey();
  if (!key) return GateKey{};
  return GateKeyFromSetting({ReadDword(key.Get(), "SelectorPosition"), ReadDword(key.Get(), "KeyOffset"),
                             ReadDword(key.Get(), "AnswerConstant")});
}

}  // namespace calvix
