/*
 * Reads three registry numbers and passes them, each present or absent, to GateKeyFromSetting; if
 * the key can't be opened, a default GateKey results.
 */
#include "gate/GateKeySetting.h"

#include <windows.h>

#include "platform/Handles.h"
#include "platform/RegistryOpen.h"

namespace calvix::gate {

namespace {

UniqueHkey OpenGateKey() {
  UniqueHkey key;
  if (OpenKeyForReading(HKEY_LOCAL_MACHINE, kGateKeyPath, key) != ERROR_SUCCESS) key.Reset();
  return key;
}

// A value of another type or size counts as absent: a REG_SZ, or a QWORD of eight bytes, gives
// nullopt just like a missing name.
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

}  // namespace calvix::gate
