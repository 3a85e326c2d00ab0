#pragma once
// The registry reads of the device inventory, below the local-machine root. The server binds
// this to the Windows registry; tests bind it to keys of their own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace calvix::devices {

// Every value is read into a buffer of this many bytes.
inline constexpr std::size_t kDeviceValueBufferSize = 256;

// The registry's value type codes that the inventory tells apart.
inline constexpr std::uint32_t kValueTypeString = 1;        // REG_SZ
inline constexpr std::uint32_t kValueTypeExpandString = 2;  // REG_EXPAND_SZ
inline constexpr std::uint32_t kValueTypeMultiString = 7;   // REG_MULTI_SZ

// What one read into the fixed buffer returned: the value's type and its data bytes.
struct RegistryValue {
  std::uint32_t type = 0;
  std::string data;
};

class DeviceRegistryKey {
 public:
  virtual ~DeviceRegistryKey() = default;
  // Direct subkey names in the registry's enumeration order.
  virtual std::vector<std::string> SubkeyNames() = 0;
  // The value read into a buffer of kDeviceValueBufferSize bytes; nothing when it does not
  // exist or does not fit.
  virtual std::optional<RegistryValue> Value(const char* name) = 0;
};

class DeviceRegistry {
 public:
  virtual ~DeviceRegistry() = default;
  // Opens a key for reading; null when it cannot be opened.
  virtual std::unique_ptr<DeviceRegistryKey> Open(const std::string& path) = 0;
};

}  // namespace calvix::devices
