/*
 * Puts the Win32 queries behind the interfaces of SystemSources.h, so code written against those
 * can run on the live machine. The classes declare no data members, so an object carries nothing
 * from one query to the next.
 */
#pragma once
// The version, locale, registry and environment queries of the running Windows.
#include <windows.h>

#include "sysinfo/SystemSources.h"

namespace calvix::sysinfo {

class WindowsVersionSource final : public VersionSource {
 public:
  std::optional<OsVersionInfo> QueryVersion() override;
  std::optional<OsVersionInfoEx> QueryVersionEx() override;
};

class WindowsLocaleSource final : public LocaleSource {
 public:
  std::uint16_t UserDefaultLangId() override;
  std::optional<std::string> UserLocaleInfo(std::uint32_t item, std::uint32_t capacity) override;
};

class WindowsMachineRegistry final : public MachineRegistry {
 public:
  RegistryRead<std::string> ReadText(const std::string& keyPath, std::uint32_t access,
                                     const std::string& valueName) override;
  RegistryRead<std::uint32_t> ReadNumber(const std::string& keyPath, std::uint32_t access,
                                         const std::string& valueName) override;
};

class WindowsEnvironment final : public EnvironmentSource {
 public:
  // When the result is 0, error tells an empty variable (ERROR_SUCCESS) from a failed read; with
  // any other result it is ERROR_SUCCESS.
  std::uint32_t GetVariable(const std::string& name, std::span<char> buffer, std::uint32_t& error) override;
};

}  // namespace calvix::sysinfo
