#pragma once

// Discovery of the SMBIOS tables on each Windows generation, and the readers that pull single
// fields out of single structures for the system-board object. The platform operations sit behind
// SmbiosSource; everything in front of it is portable.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/SmbiosTable.h"
#include "sysinfo/SystemSources.h"

namespace calvix::sysinfo {

struct PlatformVersion {
  std::uint32_t platformId = 0;
  std::uint32_t majorVersion = 0;
};

// The platform operations behind table discovery. The shipped library binds them to the Windows
// API; tests bind them to memory images and firmware blobs. Faults while reading memory may
// propagate as exceptions: the caller of the readers reports them.
class SmbiosSource {
 public:
  virtual ~SmbiosSource() = default;

  // GetVersionExA with an OSVERSIONINFOA whose size field is set. nullopt when the call fails.
  virtual std::optional<PlatformVersion> QueryVersion() = 0;

  // Looks up, in modules already loaded (never loading one), what the chosen access needs:
  // with `firmwareTable`, Kernel32's "GetSystemFirmwareTable"; in every case ntdll's
  // "RtlInitUnicodeString", "NtUnmapViewOfSection", "NtOpenSection" and "NtMapViewOfSection".
  // false as soon as one is missing. Called only on the NT platform, before the other reads.
  virtual bool ResolveSystemEntryPoints(bool firmwareTable) = 0;

  // GetSystemFirmwareTable('RSMB', 0) into a buffer of `capacity` bytes: the bytes the call
  // wrote. Empty when the call answers 0 or less, or asks for more than `capacity`.
  virtual std::vector<std::uint8_t> ReadFirmwareTable(std::uint32_t capacity) = 0;

  // A copy of `length` bytes of physical memory from `address`, through a read-only view of the
  // section "\device\physicalmemory"; the view and the section are closed before returning.
  // nullopt when the section does not open or the view does not map.
  virtual std::optional<std::vector<std::uint8_t>> MapPhysicalMemory(std::uint64_t address, std::uint32_t length) = 0;

  // A copy of `length` bytes from `address` of the low megabyte, read in place: on the oldest
  // generation it shows at the same addresses in every process. Only called with ranges below
  // 1 MiB and only off the NT platform; there is no failure to report.
  virtual std::vector<std::uint8_t> ReadLowMemory(std::uint32_t address, std::uint32_t length) = 0;
};

// Finds the tables once, at construction, and reads a structure out of them on request. The
// source must outlive the object.
class SmBios {
 public:
  explicit SmBios(SmbiosSource& source);
  SmBios(const SmBios&) = delete;
  SmBios& operator=(const SmBios&) = delete;

  // A table source was located.
  bool IsFound() const { return found_; }
  bool IsNt() const { return isNt_; }
  bool UsesFirmwareTable() const { return useFirmwareTable_; }
  // From the entry point; unused, and all zero, when the firmware table is the source.
  const SmbiosEntryPoint& EntryPoint() const { return entryPoint_; }

  // Reads the tables afresh and copies the first structure of `type`: an empty copy when the
  // type is absent, the tables cannot be read, or no source was found.
  SmbiosStructure GetStructure(std::uint8_t type) const;

 private:
  void Initialize();
  void ScanEntryPoint(std::span<const std::uint8_t> image);
  SmbiosStructure GetStructureFromFirmwareTable(std::uint8_t type) const;
  SmbiosStructure GetStructureFromMemory(std::uint8_t type) const;
  std::vector<std::uint8_t> CopyTablePages() const;
  std::vector<std::uint8_t> ReadLowMemoryTable() const;

  SmbiosSource& source_;
  bool isNt_ = false;
  bool found_ = false;
  bool useFirmwareTable_ = false;
  SmbiosEntryPoint entryPoint_;
};

// Holds a copy of the first structure of one type, taken at construction.
class SmStructureReader : public SmBios {
 public:
  // nullopt when no table source was found; an empty copy when the type is absent.
  const std::optional<SmbiosStructure>& Structure() const { return structure_; }

  // The string whose number is stored at `offset`; nullopt without a structure, for string
  // number 0 and for a number past the last string.
  std::optional<std::string> GetStructureString(std::size_t offset) const;

 protected:
  SmStructureReader(SmbiosSource& source, std::uint8_t type);

 private:
  std::optional<SmbiosStructure> structure_;
};

// Type 0.
class SmBiosInformation : public SmStructureReader {
 public:
  static constexpr std::uint8_t kType = 0;
  explicit SmBiosInformation(SmbiosSource& source) : SmStructureReader(source, kType) {}

  std::optional<std::string> GetReleaseDate() const { return GetStructureString(8); }
  // (ROM size byte + 1) x 64; 0 when the structure, or that byte of it, is missing.
  int GetRomSizeKb() const;
  std::optional<std::string> GetVendor() const { return GetStructureString(4); }
  std::optional<std::string> GetVersion() const { return GetStructureString(5); }
};

// Type 1.
class SmSystemInformation : public SmStructureReader {
 public:
  static constexpr std::uint8_t kType = 1;
  explicit SmSystemInformation(SmbiosSource& source) : SmStructureReader(source, kType) {}

  std::optional<std::string> GetProductName() const { return GetStructureString(5); }
  std::optional<std::string> GetSerialNumber() const { return GetStructureString(7); }
  std::optional<std::string> GetManufacturer() const { return GetStructureString(4); }
  std::optional<std::string> GetVersion() const { return GetStructureString(6); }
};

// Type 2.
class SmBoardInformation : public SmStructureReader {
 public:
  static constexpr std::uint8_t kType = 2;
  explicit SmBoardInformation(SmbiosSource& source) : SmStructureReader(source, kType) {}

  std::optional<std::string> GetProduct() const { return GetStructureString(5); }
  std::optional<std::string> GetSerialNumber() const { return GetStructureString(7); }
  std::optional<std::string> GetManufacturer() const { return GetStructureString(4); }
  std::optional<std::string> GetVersion() const { return GetStructureString(6); }
};

// Names of chassis types 1 to 24: entry i names type i + 1.
inline constexpr std::array<std::string_view, 24> ChassisTypeNames = {
    "Other",
    "Unknown",
    "Desktop",
    "Low Profile Desktop",
    "Pizza Box",
    "Mini Tower",
    "Tower",
    "Portable",
    "Lap Top",
    "Notebook",
    "Hand Held",
    "Docking Station",
    "All In One",
    "Sub Notebook",
    "Space-Saving",
    "Lunch Box",
    "Main Server Chassis",
    "Expansion Chassis",
    "SubChassis",
    "Bus Expansion Chassis",
    "Peripheral Chassis",
    "RAID Chassis",
    "Rack Mount Chassis",
    "Sealed-case PC",
};

// Type 3.
class SmSystemChassis : public SmStructureReader {
 public:
  static constexpr std::uint8_t kType = 3;
  explicit SmSystemChassis(SmbiosSource& source) : SmStructureReader(source, kType) {}

  std::optional<std::string> GetManufacturer() const { return GetStructureString(4); }
  // The name of the chassis type, lock flag ignored; nullopt for type 0, types above 24 and
  // without a structure.
  std::optional<std::string> GetChassisTypeName() const;
};

// Type 11.
class CSmType11 : public SmStructureReader {
 public:
  static constexpr std::uint8_t kType = 11;
  explicit CSmType11(SmbiosSource& source) : SmStructureReader(source, kType) {}

  // All OEM strings joined without separators, white space trimmed from both ends; empty when
  // the structure has no strings or the type is absent, nullopt when no source was found.
  std::optional<std::string> GetOemText() const;
};

}  // namespace calvix::sysinfo
