#include "devices/LocalMachineDeviceRegistry.h"

#include <windows.h>

#include "platform/Handles.h"
#include "platform/RegistryOpen.h"

namespace calvix::devices {

static_assert(kValueTypeString == REG_SZ && kValueTypeExpandString == REG_EXPAND_SZ &&
              kValueTypeMultiString == REG_MULTI_SZ);

namespace {

constexpr DWORD kSubkeyNameBufferSize = 256;

class OpenKey final : public DeviceRegistryKey {
 public:
  explicit OpenKey(UniqueHkey key) : key_(std::move(key)) {}

  std::vector<std::string> SubkeyNames() override {
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
      char name[kSubkeyNameBufferSize];
      // The call overwrites length with the name's length without its zero, so it has to start at
      // the full buffer size on each pass.
      DWORD length = sizeof name;
      const LONG status = ::RegEnumKeyExA(key_.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
      // A name too long for the buffer is skipped; any other failure ends the walk, so a
      // key that vanishes underneath cannot keep the loop going.
      if (status == ERROR_MORE_DATA) continue;
      if (status != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    return names;
  }

  std::optional<RegistryValue> Value(const char* name) override {
    char data[kDeviceValueBufferSize];
    DWORD type = REG_NONE;
    DWORD size = sizeof data;
    // Longer data fail with ERROR_MORE_DATA and read as nothing; exactly 256 bytes still pass here
    // and are turned down by StringFromValue.
    const LONG status = ::RegQueryValueExA(key_.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    if (status != ERROR_SUCCESS || size > sizeof data) return std::nullopt;
    return RegistryValue{type, std::string(data, size)};
  }

 private:
  UniqueHkey key_;
};

}  // namespace

std::unique_ptr<DeviceRegistryKey> LocalMachineDeviceRegistry::Open(const std::string& path) {
  UniqueHkey key;
  // The keys the 32-bit build reads, from either build (the device keys are the same in both views).
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, InThirtyTwoBitBuildsView(KEY_READ), key.Put()) !=
      ERROR_SUCCESS)
    return nullptr;
  return std::make_unique<OpenKey>(std::move(key));
}

}  // namespace calvix::devices
