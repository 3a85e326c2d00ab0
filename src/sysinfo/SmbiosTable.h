#pragma once

// SMBIOS table parsing on plain byte buffers: the entry-point scan, the two table walks and the
// reading of fields and strings out of one structure. Everything here treats the bytes as
// untrusted firmware data and never reads outside the buffer it is given.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace calvix::sysinfo {

// Where the structure table lies and how it is laid out, as an entry point describes it.
struct SmbiosEntryPoint {
  std::uint16_t structureCount = 0;
  std::uint16_t maxStructureSize = 0;
  std::uint32_t tableAddress = 0;
  std::uint32_t tableLength = 0;

  friend bool operator==(const SmbiosEntryPoint&, const SmbiosEntryPoint&) = default;
};

// Checksums and the intermediate anchor of "_SM_" are not examined. A "_DMI_" entry point gives
// maxStructureSize 1024 and tableLength 0xFFFF.
inline constexpr std::uint16_t kDmiMaxStructureSize = 1024;
inline constexpr std::uint32_t kDmiTableLength = 0xFFFF;

// Finds "_SM_" at the first 4-byte boundary that holds it; failing that, "_DMI_" in any letter
// case at the same boundaries. Anchors off a 4-byte boundary are not seen, nor is an anchor whose
// entry point would run past the end of `image`.
std::optional<SmbiosEntryPoint> ScanEntryPoint(std::span<const std::uint8_t> image);

// A copy of one structure: its formatted area and what the walk copied of its string set. Bytes
// past the copy read as zero, so an empty copy (a type that was not found) has no fields and no
// strings.
class SmbiosStructure {
 public:
  SmbiosStructure() = default;
  explicit SmbiosStructure(std::vector<std::uint8_t> bytes);

  std::uint8_t Type() const { return ByteAt(0); }
  std::uint8_t FormattedLength() const { return ByteAt(1); }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

  // A byte of the formatted area; 0 for an offset outside it, so that a short (older or
  // damaged) structure never lends bytes of its string set as fields.
  std::uint8_t Field(std::size_t offset) const;

  // The string with this 1-based number in the string set; nullopt for 0 and for a number past
  // the last string.
  std::optional<std::string> String(std::uint8_t number) const;

  // The string whose number is stored in the formatted area at `offset`.
  std::optional<std::string> StringAt(std::size_t offset) const;

  // Every string of the string set, in order.
  std::vector<std::string> Strings() const;

 private:
  std::uint8_t ByteAt(std::size_t offset) const;

  std::vector<std::uint8_t> bytes_;
};

// The first structure of `type` in a firmware-table blob: an 8-byte header whose bytes 4..7 hold
// the length of the structure table that follows. The copy runs from the structure's start up to
// its terminating double NUL. The walk ends at the end of the table (or of the blob, when the
// length claims more) or at a structure that does not fit; nothing found gives an empty copy.
SmbiosStructure FindStructureInFirmwareBlob(std::span<const std::uint8_t> blob, std::uint8_t type);

// The first structure of `type` among the first structureCount structures of a table read from
// memory, copied as maxStructureSize bytes (fewer at the end of `table`). The walk gives up, with
// an empty copy, on a string set of maxStructureSize bytes or more and on a structure that does
// not fit.
SmbiosStructure FindStructureInTable(std::span<const std::uint8_t> table, std::uint8_t type,
                                     const SmbiosEntryPoint& entryPoint);

}  // namespace calvix::sysinfo
