#pragma once
// The SMBIOS table sources of the running Windows: the firmware-table query, the physical-memory
// section and, on the oldest generation, the low megabyte read in place.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "sysinfo/Smbios.h"

namespace calvix::sysinfo {

// Memory that should have been readable was not: the system-board object reports "Unknown".
class SmbiosReadFault : public std::runtime_error {
 public:
  SmbiosReadFault() : std::runtime_error("SMBIOS memory could not be read") {}
};

class WindowsSmbiosSource final : public SmbiosSource {
 public:
  std::optional<PlatformVersion> QueryVersion() override;
  bool ResolveSystemEntryPoints(bool firmwareTable) override;
  std::vector<std::uint8_t> ReadFirmwareTable(std::uint32_t capacity) override;
  std::optional<std::vector<std::uint8_t>> MapPhysicalMemory(std::uint64_t address, std::uint32_t length) override;
  std::vector<std::uint8_t> ReadLowMemory(std::uint32_t address, std::uint32_t length) override;

  using GetSystemFirmwareTableFn = UINT(WINAPI*)(DWORD provider, DWORD table, void* buffer, DWORD size);
  struct NativeString;
  struct NativeAttributes;
  using RtlInitUnicodeStringFn = void(WINAPI*)(NativeString* target, const wchar_t* source);
  using NtOpenSectionFn = LONG(WINAPI*)(HANDLE* section, ACCESS_MASK access, NativeAttributes* attributes);
  using NtMapViewOfSectionFn = LONG(WINAPI*)(HANDLE section, HANDLE process, void** base, ULONG_PTR zeroBits,
                                             SIZE_T commitSize, LARGE_INTEGER* offset, SIZE_T* viewSize, DWORD inherit,
                                             ULONG allocationType, ULONG protection);
  using NtUnmapViewOfSectionFn = LONG(WINAPI*)(HANDLE process, void* base);

 private:
  GetSystemFirmwareTableFn getSystemFirmwareTable_ = nullptr;
  RtlInitUnicodeStringFn rtlInitUnicodeString_ = nullptr;
  NtUnmapViewOfSectionFn ntUnmapViewOfSection_ = nullptr;
  NtOpenSectionFn ntOpenSection_ = nullptr;
  NtMapViewOfSectionFn ntMapViewOfSection_ = nullptr;
};

}  // namespace calvix::sysinfo
