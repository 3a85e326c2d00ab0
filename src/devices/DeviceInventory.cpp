/*
 * Lists the maker's devices by reading the registry in three steps. ListMakerDevices picks one
 * family of class keys by which root opens, expands those into their direct subkeys, then opens
 * each subkey and keeps it only if its provider name matches. The printer flag travels from the
 * class tables through the ClassKeyEntry values and finally decides the serial number. Keys that
 * fail to open are skipped, while a value that fails to read becomes a placeholder text in the
 * record.
 */
#include "devices/DeviceInventory.h"

#include <array>

#include "devices/DeviceValues.h"

namespace calvix::devices {

namespace {

struct ClassKeyRow {
  const char* path;
  bool printerClass;
};

constexpr const char* kNtClassRoot = "SYSTEM\\CurrentControlSet\\Control\\Class";
// Row order becomes the order of the device list, since no later step sorts.
constexpr std::array kNtClassKeys = {
    ClassKeyRow{"SYSTEM\\CurrentControlSet\\Control\\Class\\{4658EE7E-F050-11D1-B6BD-00C04FA372A7}", true},
    ClassKeyRow{"SYSTEM\\CurrentControlSet\\Control\\Class\\{48721B56-6795-11D2-B1A8-0080C72E74A2}", false},
    ClassKeyRow{"SYSTEM\\CurrentControlSet\\Control\\Class\\{49CE6AC8-6F86-11D2-B1E5-0080C72E74A2}", true},
    ClassKeyRow{"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E979-E325-11CE-BFC1-08002BE10318}", true},
    ClassKeyRow{"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}", false},
};

constexpr const char* kWin95ClassRoot = "SYSTEM\\CurrentControlSet\\Services\\Class";
constexpr std::array kWin95ClassKeys = {
    ClassKeyRow{"SYSTEM\\CurrentControlSet\\Services\\Class\\1394", false},
    ClassKeyRow{"SYSTEM\\CurrentControlSet\\Services\\Class\\Imaging", false},
    ClassKeyRow{"SYSTEM\\CurrentControlSet\\Services\\Class\\Printer", true},
};

// N is deduced, so tables of different lengths share this; subkeyName stays empty until expansion.
template <std::size_t N>
std::vector<ClassKeyEntry> EntriesOf(const std::array<ClassKeyRow, N>& rows) {
  std::vector<ClassKeyEntry> entries;
  entries.reserve(N);
  for (const ClassKeyRow& row : rows) entries.push_back({row.path, row.printerClass, {}});
  return entries;
}

bool CanOpen(DeviceRegistry& registry, const char* path) { return registry.Open(path) != nullptr; }

std::string FactOrUnreadable(std::optional<std::string> fact) {
  return fact ? std::move(*fact) : std::string(kUnreadableFact);
}

std::optional<std::string> ReadString(DeviceRegistryKey& key, const char* name) {
  return StringFromValue(key.Value(name));
}

std::optional<std::string> LibraryPart(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  return std::string(TextBeforeComma(*text));
}

// Co-installer and property-page entries name "library,entry point"; the INF path is a last resort.
std::string ReadDriverFileName(DeviceRegistryKey& key) {
  // CoInstallers32 is tried as a multi-string and then as a plain string, because neither reader
  // accepts the other's type. An empty result still counts as found: ",Entry" gives an empty name
  // and InfPath is not consulted.
  if (auto name = LibraryPart(FirstStringFromMultiValue(key.Value("CoInstallers32")))) return std::move(*name);
  if (auto name = LibraryPart(ReadString(key, "CoInstallers32"))) return std::move(*name);
  if (auto name = LibraryPart(ReadString(key, "EnumPropPages32"))) return std::move(*name);
  return FactOrUnreadable(ReadString(key, "InfPath"));
}

DeviceRecord ReadDeviceFacts(DeviceRegistryKey& key, const ClassKeyEntry& device) {
  DeviceRecord record;
  record.friendlyName = FactOrUnreadable(ReadString(key, "FriendlyName"));
  record.driverVersion = FactOrUnreadable(ReadString(key, "DriverVersion"));
  record.driverFileName = ReadDriverFileName(key);
  record.driverDate = FactOrUnreadable(ReadString(key, "DriverDate"));
  record.driverDescription = FactOrUnreadable(ReadString(key, "DriverDesc"));
  record.classKey = device.keyPath;
  record.matchingDeviceId = FactOrUnreadable(ReadString(key, "MatchingDeviceId"));
  // Below a printer class, a key ending in "\0002" gives the serial number "0002"; elsewhere there
  // is no serial to report.
  record.serialNumber = device.printerClass ? device.subkeyName : std::string(kUnreadableFact);
  return record;
}

}  // namespace

std::optional<std::vector<ClassKeyEntry>> ChooseClassKeys(DeviceRegistry& registry) {
  // When both roots open, this return wins and the Windows 95 keys are not looked at.
  if (CanOpen(registry, kNtClassRoot)) return EntriesOf(kNtClassKeys);
  if (CanOpen(registry, kWin95ClassRoot)) return EntriesOf(kWin95ClassKeys);
  return std::nullopt;
}

std::vector<ClassKeyEntry> ExpandClassKeys(DeviceRegistry& registry, const std::vector<ClassKeyEntry>& classKeys) {
  std::vector<ClassKeyEntry> devices;
  for (const ClassKeyEntry& classKey : classKeys) {
    const std::unique_ptr<DeviceRegistryKey> key = registry.Open(classKey.keyPath);
    if (!key) continue;
    for (std::string& name : key->SubkeyNames()) {
      ClassKeyEntry device{classKey.keyPath + "\\" + name, classKey.printerClass, {}};
      // Moved only after keyPath was built from it; doing this earlier could leave the path
      // without its last part.
      if (classKey.printerClass) device.subkeyName = std::move(name);
      devices.push_back(std::move(device));
    }
  }
  return devices;
}

std::optional<DeviceRecord> ExamineDeviceKey(DeviceRegistry& registry, const ClassKeyEntry& device) {
  const std::unique_ptr<DeviceRegistryKey> key = registry.Open(device.keyPath);
  // The key may have gone since it was enumerated, so the device is dropped rather than failing
  // the whole list.
  if (!key) return std::nullopt;
  const std::optional<std::string> provider = ReadString(*key, "ProviderName");
  if (!provider || *provider != kMakerProviderName) return std::nullopt;
  return ReadDeviceFacts(*key, device);
}

std::optional<std::vector<DeviceRecord>> ListMakerDevices(DeviceRegistry& registry) {
  const std::optional<std::vector<ClassKeyEntry>> classKeys = ChooseClassKeys(registry);
  // Keeps "no class root" apart from an empty list, which means a root opened but no device
  // matched.
  if (!classKeys) return std::nullopt;
  std::vector<DeviceRecord> found;
  for (const ClassKeyEntry& device : ExpandClassKeys(registry, *classKeys)) {
    if (std::optional<DeviceRecord> record = ExamineDeviceKey(registry, device)) found.push_back(std::move(*record));
  }
  return found;
}

}  // namespace calvix::devices
