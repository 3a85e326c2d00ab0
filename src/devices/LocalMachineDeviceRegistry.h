#pragma once
// The device inventory's registry reads, bound to HKEY_LOCAL_MACHINE (ANSI forms, read access).
#include "devices/DeviceRegistry.h"

namespace calvix::devices {

class LocalMachineDeviceRegistry final : public DeviceRegistry {
 public:
  std::unique_ptr<DeviceRegistryKey> Open(const std::string& path) override;
};

}  // namespace calvix::devices
