#pragma once

// The platform queries behind the system-board and operating-system objects: the version records,
// the user's locale, the machine's registry and the process environment. The shipped library binds
// them to the Windows API (WindowsSystemSources); tests bind them to records of their own. Each
// passes the platform's answer through; the rules of the objects live in front of them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace calvix::sysinfo {

inline constexpr std::uint32_t kPlatformWin32Windows = 1;  // VER_PLATFORM_WIN32_WINDOWS
inline constexpr std::uint32_t kPlatformWin32Nt = 2;       // VER_PLATFORM_WIN32_NT

// The fields of OSVERSIONINFOA the objects read.
struct OsVersionInfo {
  std::uint32_t majorVersion = 0;
  std::uint32_t minorVersion = 0;
  std::uint32_t buildNumber = 0;
  std::uint32_t platformId = 0;
  std::string csdVersion;
};

// The fields OSVERSIONINFOEXA adds.
struct OsVersionInfoEx {
  std::uint16_t servicePackMajor = 0;
  std::uint16_t servicePackMinor = 0;
  std::uint16_t suiteMask = 0;
  std::uint8_t productType = 0;
};

class VersionSource {
 public:
  virtual ~VersionSource() = default;
  // GetVersionExA with the basic record; nullopt when the call fails.
  virtual std::optional<OsVersionInfo> QueryVersion() = 0;
  // GetVersionExA with the extended record; nullopt when the call fails.
  virtual std::optional<OsVersionInfoEx> QueryVersionEx() = 0;
};

class LocaleSource {
 public:
  virtual ~LocaleSource() = default;
  virtual std::uint16_t UserDefaultLangId() = 0;
  // GetLocaleInfoA(GetUserDefaultLCID(), item) into a buffer of `capacity` characters: the text
  // without its terminator, nullopt when the call fails.
  virtual std::optional<std::string> UserLocaleInfo(std::uint32_t item, std::uint32_t capacity) = 0;
};

// Access masks as the registry takes them. A mask without a view flag stands for the view a
// 32-bit process opens by default (the 32-bit programs' keys on 64-bit Windows): the registry
// source of the 64-bit build names that view for it, so both builds read the same keys.
inline constexpr std::uint32_t kKeyRead = 0x20019;           // KEY_READ
inline constexpr std::uint32_t kKeyRead64 = 0x20119;         // KEY_READ | KEY_WOW64_64KEY
inline constexpr std::uint32_t kRegistryTextCapacity = 512;  // bytes, terminator included

// One value read from a key under HKEY_LOCAL_MACHINE, opened for the read and closed after it.
template <class Value>
struct RegistryRead {
  bool keyOpened = false;
  std::optional<Value> value;  // nullopt when the key did not open or the query failed
};

class MachineRegistry {
 public:
  virtual ~MachineRegistry() = default;
  // A string value that fits in kRegistryTextCapacity bytes, up to its first NUL.
  virtual RegistryRead<std::string> ReadText(const std::string& keyPath, std::uint32_t access,
                                             const std::string& valueName) = 0;
  // A 32-bit value.
  virtual RegistryRead<std::uint32_t> ReadNumber(const std::string& keyPath, std::uint32_t access,
                                                 const std::string& valueName) = 0;
};

class EnvironmentSource {
 public:
  virtual ~EnvironmentSource() = default;
  // GetEnvironmentVariableA into `buffer`: the characters copied (terminator excluded), or, when
  // the buffer is too small, the size it needs (terminator included); 0 on failure, with
  // `error` set to the system error (0 for a variable that exists and is empty).
  virtual std::uint32_t GetVariable(const std::string& name, std::span<char> buffer, std::uint32_t& error) = 0;
};

}  // namespace calvix::sysinfo
