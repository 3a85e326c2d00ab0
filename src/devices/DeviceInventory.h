#pragma once
// Finds the printer and imaging devices whose driver comes from the maker, by walking the
// per-device driver keys under the device setup classes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/DeviceRegistry.h"

namespace calvix::devices {

// Only device keys whose "ProviderName" is exactly this text are listed.
inline constexpr std::string_view kMakerProviderName = "Orvane";

// The eight facts of one device; each is "NULL" when its value could not be read.
struct DeviceRecord {
  std::string friendlyName;
  std::string driverVersion;
  std::string driverFileName;
  std::string driverDate;
  std::string driverDescription;
  std::string classKey;
  std::string matchingDeviceId;
  std::string serialNumber;
};

// A key to look at: a class key, or after expansion one device key below it. The subkey
// name is kept only below printer classes, where it serves as the serial number.
struct ClassKeyEntry {
  std::string keyPath;
  bool printerClass = false;
  std::string subkeyName;
};

// The class keys of the family whose root opens (the NT family first); nothing when
// neither root opens.
std::optional<std::vector<ClassKeyEntry>> ChooseClassKeys(DeviceRegistry& registry);

// One entry per direct subkey of each class key, class keys in order; class keys that
// cannot be opened are dropped.
std::vector<ClassKeyEntry> ExpandClassKeys(DeviceRegistry& registry, const std::vector<ClassKeyEntry>& classKeys);

// The device's facts when its key opens and its provider is the maker.
std::optional<DeviceRecord> ExamineDeviceKey(DeviceRegistry& registry, const ClassKeyEntry& device);

// Every maker device, grouped by class key in table order; nothing when neither root opens.
std::optional<std::vector<DeviceRecord>> ListMakerDevices(DeviceRegistry& registry);

}  // namespace calvix::devices
