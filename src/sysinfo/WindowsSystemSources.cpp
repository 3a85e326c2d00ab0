#include "sysinfo/WindowsSystemSources.h"

#include <cstring>
#include <vector>

#include "platform/Handles.h"
#include "platform/RegistryOpen.h"

namespace calvix::sysinfo {
namespace {

// Text up to the first NUL within the bytes the call wrote: a stored value need not be terminated.
std::string TextOf(const char* buffer, std::size_t written) { return std::string(buffer, ::strnlen(buffer, written)); }

// An access without a view reaches the key the 32-bit build reads, in either build.
UniqueHkey OpenMachineKey(const std::string& path, std::uint32_t access) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, InThirtyTwoBitBuildsView(access), &key) != ERROR_SUCCESS)
    return UniqueHkey();
  return UniqueHkey(key);
}

}  // namespace

std::optional<OsVersionInfo> WindowsVersionSource::QueryVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!::GetVersionExA(&info)) return std::nullopt;
  return OsVersionInfo{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, info.dwPlatformId,
                       TextOf(info.szCSDVersion, sizeof info.szCSDVersion)};
}

std::optional<OsVersionInfoEx> WindowsVersionSource::QueryVersionEx() {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
  // The extended structure starts with the fields of the plain one, and the size set above tells
  // the call which of the two it got.
  if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return std::nullopt;
  return OsVersionInfoEx{info.wServicePackMajor, info.wServicePackMinor, info.wSuiteMask, info.wProductType};
}

std::uint16_t WindowsLocaleSource::UserDefaultLangId() { return ::GetUserDefaultLangID(); }

std::optional<std::string> WindowsLocaleSource::UserLocaleInfo(std::uint32_t item, std::uint32_t capacity) {
  std::vector<char> buffer(capacity, '\0');
  const int written = ::GetLocaleInfoA(::GetUserDefaultLCID(), item, buffer.data(), static_cast<int>(capacity));
  if (written <= 0) return std::nullopt;
  // The count includes the terminating NUL: "US" is reported as 3 and comes back as 2 characters.
  return TextOf(buffer.data(), static_cast<std::size_t>(written));
}

RegistryRead<std::string> WindowsMachineRegistry::ReadText(const std::string& keyPath, std::uint32_t access,
                                                           const std::string& valueName) {
  RegistryRead<std::string> read;
  const UniqueHkey key = OpenMachineKey(keyPath, access);
  read.keyOpened = key.Valid();
  if (!read.keyOpened) return read;
  std::vector<char> buffer(kRegistryTextCapacity, '\0');
  DWORD type = REG_SZ;
  // Goes in as the room available and comes out as the bytes stored; a longer value makes the call
  // fail, so it is left unread rather than cut.
  DWORD size = kRegistryTextCapacity;
  if (::RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
      ERROR_SUCCESS)
    read.value = TextOf(buffer.data(), size);
  return read;
}

RegistryRead<std::uint32_t> WindowsMachineRegistry::ReadNumber(const std::string& keyPath, std::uint32_t access,
                                                               const std::string& valueName) {
  RegistryRead<std::uint32_t> read;
  const UniqueHkey key = OpenMachineKey(keyPath, access);
  read.keyOpened = key.Valid();
  if (!read.keyOpened) return read;
  DWORD value = 0;
  DWORD type = REG_DWORD;
  DWORD size = sizeof value;
  if (::RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
      ERROR_SUCCESS)
    read.value = value;
  return read;
}

// The system leaves the last error alone when it copies an empty value, so it is cleared first:
// otherwise an empty variable would report whatever failed last on this thread.
std::uint32_t WindowsEnvironment::GetVariable(const std::string& name, std::span<char> buffer, std::uint32_t& error) {
  ::SetLastError(ERROR_SUCCESS);
  // A value that fits answers its length without the NUL, a longer one the size needed with it:
  // for a 256-byte buffer, 255 characters answer 255 and 256 answer 257.
  const DWORD answer = ::GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  error = answer == 0 ? ::GetLastError() : ERROR_SUCCESS;
  return answer;
}

}  // namespace calvix::sysinfo
