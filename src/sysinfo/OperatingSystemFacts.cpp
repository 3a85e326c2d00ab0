/*
 * Turns the answers of the version, locale, registry and environment sources into the values
 * reported for the operating system. Each function works through the source it is handed and keeps
 * no state between calls. Failures become empty records, empty text, "Unknown" or an error code,
 * not exceptions of their own.
 */
#include "sysinfo/OperatingSystemFacts.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace calvix::sysinfo {
namespace {

constexpr std::uint32_t kIsoCodeCapacity = 8;
constexpr std::uint32_t kFirstEnvironmentCapacity = 256;
// A variable that another thread keeps growing could make the reads chase it for ever.
constexpr int kEnvironmentAttempts = 8;
constexpr std::uint32_t kErrorInsufficientBuffer = 122;  // ERROR_INSUFFICIENT_BUFFER

constexpr const char* kNtVersionKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kWindowsVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kInternetExplorerKey = "Software\\Microsoft\\Internet Explorer";

}  // namespace

OsVersionRecords RefreshVersion(VersionSource& source) {
  OsVersionRecords records;
  const std::optional<OsVersionInfo> info = source.QueryVersion();
  if (!info) return records;
  records.info = *info;
  // The extended query is made only on NT, so elsewhere the record keeps its defaults.
  if (info->platformId != kPlatformWin32Nt) return records;
  if (const std::optional<OsVersionInfoEx> ex = source.QueryVersionEx()) records.ex = *ex;
  return records;
}

std::int32_t BuildNumberOf(const OsVersionInfo& info) {
  // For example, 0x040A03B6 gives 0x03B6, which is 950.
  if (info.platformId == kPlatformWin32Windows) return static_cast<std::int32_t>(info.buildNumber & 0xFFFF);
  return static_cast<std::int32_t>(info.buildNumber);
}

std::string VersionText(const OsVersionInfo& info) {
  char text[48];
  std::snprintf(text, sizeof text, "%d.%d.%04d", static_cast<int>(info.majorVersion),
                static_cast<int>(info.minorVersion), static_cast<int>(BuildNumberOf(info)));
  return text;
}

std::string UserIsoCode(LocaleSource& locale, std::uint32_t item) {
  return locale.UserLocaleInfo(item, kIsoCodeCapacity).value_or(std::string());
}

std::string ProductName(MachineRegistry& registry) {
  RegistryRead<std::string> nt = registry.ReadText(kNtVersionKey, kKeyRead64, "ProductName");
  // Only a key that would not open is tried again in the default view; one that opened without the
  // value goes straight on to the Windows key.
  if (!nt.keyOpened) nt = registry.ReadText(kNtVersionKey, kKeyRead, "ProductName");
  if (nt.value) return *nt.value;
  const RegistryRead<std::string> windows = registry.ReadText(kWindowsVersionKey, kKeyRead, "ProductName");
  return windows.value.value_or(kUnknownText);
}

std::string InternetExplorerVersion(MachineRegistry& registry) {
  return registry.ReadText(kInternetExplorerKey, kKeyRead, "Version").value.value_or(kUnknownText);
}

// The first read offers 256 characters; a longer value is read again with the size the system
// asked for.
EnvironmentValue ReadEnvironmentVariable(EnvironmentSource& environment, const std::string& name) {
  std::vector<char> buffer(kFirstEnvironmentCapacity);
  for (int attempt = 0; attempt < kEnvironmentAttempts; ++attempt) {
    std::uint32_t error = 0;
    const std::uint32_t answer = environment.GetVariable(name, buffer, error);
    // Zero means either a failure or an empty value, and the error tells them apart.
    if (answer == 0) return {error, std::string()};
    // On success the answer leaves out the terminator, so it is below the buffer size. A value of
    // 256 characters does not fit in 256 and answers 257.
    if (answer < buffer.size()) return {0, std::string(buffer.data(), answer)};
    // Growing by at least one makes each retry larger, even when the answer equals the present
    // size.
    buffer.assign(std::max<std::size_t>(answer, buffer.size() + 1), '\0');
  }
  return {kErrorInsufficientBuffer, std::string()};
}

}  // namespace calvix::sysinfo
