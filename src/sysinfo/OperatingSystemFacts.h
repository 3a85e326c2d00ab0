#pragma once

// What the operating-system object reports, worked out from the platform's answers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sysinfo/SystemSources.h"

namespace calvix::sysinfo {

// Both version records as one refresh leaves them: the extended one stays zero off the NT
// platform, and both stay zero when the basic query fails.
struct OsVersionRecords {
  OsVersionInfo info;
  OsVersionInfoEx ex;
};

OsVersionRecords RefreshVersion(VersionSource& source);

// The build number; on the Windows 9x platform only its low word, the high word holding the
// version there.
std::int32_t BuildNumberOf(const OsVersionInfo& info);

// "major.minor.build" with the build zero-filled to at least four digits: 5.1.950 gives 5.1.0950.
std::string VersionText(const OsVersionInfo& info);

inline std::int32_t PrimaryLangIdOf(std::uint16_t langId) { return langId & 0x3FF; }
inline std::int32_t SublangIdOf(std::uint16_t langId) { return langId >> 10; }

inline constexpr std::uint32_t kLocaleIsoCountryName = 0x5A;   // LOCALE_SISO3166CTRYNAME
inline constexpr std::uint32_t kLocaleIsoLanguageName = 0x59;  // LOCALE_SISO639LANGNAME

// An ISO code of the user's locale; "" when the locale query fails.
std::string UserIsoCode(LocaleSource& locale, std::uint32_t item);

// The text a registry value gives an information object; "Unknown" stands for a value that could
// not be read.
inline constexpr const char* kUnknownText = "Unknown";

// The product name from the NT key (the 64-bit view first, then the default one), else from the
// Windows key.
std::string ProductName(MachineRegistry& registry);

std::string InternetExplorerVersion(MachineRegistry& registry);

// The whole value of an environment variable, however long, or the system error that says why
// there is none. A variable that exists with an empty value gives error 0 and "".
// The longest variable name the environment query is handed: the system keeps a name and its
// value in one block of at most 32,767 characters, and converts the name to a counted wide
// string whose byte length must fit 16 bits.
constexpr std::size_t kMaxEnvironmentNameBytes = 32766;

struct EnvironmentValue {
  std::uint32_t error = 0;
  std::string text;
};

EnvironmentValue ReadEnvironmentVariable(EnvironmentSource& environment, const std::string& name);

}  // namespace calvix::sysinfo
