#include "sysinfo/SmbiosTable.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/Invariant.h"

namespace calvix::sysinfo {
namespace {

constexpr std::size_t kHeaderSize = 4;  // type, formatted length, handle

constexpr std::array<std::uint8_t, 4> kSmAnchor = {'_', 'S', 'M', '_'};
constexpr std::size_t kSmEntryPointSize = 0x1E;  // through the structure count
constexpr std::size_t kSmMaxStructureSizeAt = 0x08;
constexpr std::size_t kSmTableLengthAt = 0x16;
constexpr std::size_t kSmTableAddressAt = 0x18;
constexpr std::size_t kSmStructureCountAt = 0x1C;

constexpr std::array<std::uint8_t, 5> kDmiAnchor = {'_', 'D', 'M', 'I', '_'};
constexpr std::size_t kDmiEntryPointSize = 0x0E;
constexpr std::size_t kDmiTableAddressAt = 0x08;
constexpr std::size_t kDmiStructureCountAt = 0x0C;

constexpr std::size_t kBlobHeaderSize = 8;
constexpr std::size_t kBlobLengthAt = 4;

std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened before its shift, because a byte of 0x80 or more shifted left by 24 as an
// int would reach the sign bit. The caller must have four readable bytes.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint8_t AsciiLower(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

bool IsSmAnchor(const std::uint8_t* p) {
  for (std::size_t i = 0; i < kSmAnchor.size(); ++i) {
    if (p[i] != kSmAnchor[i]) return false;
  }
  return true;
}

bool IsDmiAnchor(const std::uint8_t* p) {
  for (std::size_t i = 0; i < kDmiAnchor.size(); ++i) {
    if (AsciiLower(p[i]) != AsciiLower(kDmiAnchor[i])) return false;
  }
  return true;
}

SmbiosEntryPoint ReadSmEntryPoint(const std::uint8_t* p) {
  return {.structureCount = ReadU16(p + kSmStructureCountAt),
          .maxStructureSize = ReadU16(p + kSmMaxStructureSizeAt),
          .tableAddress = ReadU32(p + kSmTableAddressAt),
          .tableLength = ReadU16(p + kSmTableLengthAt)};
}

SmbiosEntryPoint ReadDmiEntryPoint(const std::uint8_t* p) {
  return {.structureCount = ReadU16(p + kDmiStructureCountAt),
          .maxStructureSize = kDmiMaxStructureSize,
          .tableAddress = ReadU32(p + kDmiTableAddressAt),
          .tableLength = kDmiTableLength};
}

// The first of two consecutive NULs at or after `p`, or `end` when the set is not terminated.
const std::uint8_t* FindDoubleNul(const std::uint8_t* p, const std::uint8_t* end) {
  CALVIX_ASSERT(p <= end);
  for (; end - p >= 2; ++p) {
    if (p[0] == 0 && p[1] == 0) return p;
  }
  return end;
}

// A header that fits and a formatted area that covers at least the header and fits too.
bool FormattedAreaFits(const std::uint8_t* p, const std::uint8_t* end) {
  // The header check must come first, since the length is itself read from the header.
  if (end - p < static_cast<std::ptrdiff_t>(kHeaderSize)) return false;
  const std::size_t formattedLength = p[1];
  return formattedLength >= kHeaderSize && formattedLength <= static_cast<std::size_t>(end - p);
}

// A walk's next structure starts after the terminator, and never past the end it was given.
const std::uint8_t* AfterTerminator(const std::uint8_t* terminator, const std::uint8_t* end) {
  CALVIX_ASSERT(end - terminator >= 2 && terminator[0] == 0 && terminator[1] == 0);
  return terminator + 2;
}

SmbiosStructure Copy(const std::uint8_t* begin, const std::uint8_t* end) {
  CALVIX_ASSERT(begin <= end);
  return SmbiosStructure(std::vector<std::uint8_t>(begin, end));
}

}  // namespace

std::optional<SmbiosEntryPoint> ScanEntryPoint(std::span<const std::uint8_t> image) {
  const std::uint8_t* const end = image.data() + image.size();
  auto room = [end](const std::uint8_t* p) { return static_cast<std::size_t>(end - p); };
  // The step equals the anchor size, so `p` can reach `end` but not pass it, and room() does not
  // wrap around.
  for (const std::uint8_t* p = image.data(); room(p) >= kSmAnchor.size(); p += 4) {
    if (IsSmAnchor(p) && room(p) >= kSmEntryPointSize) {
      return ReadSmEntryPoint(p);
    }
  }
  // This pass also finds the "_DMI_" 0x10 bytes inside an "_SM_" entry point whose own anchor is
  // damaged. The fields coincide: 0x10 + 0x08 is the address at 0x18, and 0x10 + 0x0C the count at
  // 0x1C.
  for (const std::uint8_t* p = image.data(); room(p) >= kDmiAnchor.size(); p += 4) {
    if (IsDmiAnchor(p) && room(p) >= kDmiEntryPointSize) return ReadDmiEntryPoint(p);
  }
  return std::nullopt;
}

SmbiosStructure::SmbiosStructure(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

std::uint8_t SmbiosStructure::ByteAt(std::size_t offset) const { return offset < bytes_.size() ? bytes_[offset] : 0; }

std::uint8_t SmbiosStructure::Field(std::size_t offset) const {
  // Two limits apply, because a copy cut to a small maximum size can be shorter than the formatted
  // length it states.
  return offset < FormattedLength() ? ByteAt(offset) : 0;
}

std::vector<std::string> SmbiosStructure::Strings() const {
  std::vector<std::string> strings;
  const std::uint8_t* const end = bytes_.data() + bytes_.size();
  const std::uint8_t* p = bytes_.data() + std::min<std::size_t>(FormattedLength(), bytes_.size());
  // An empty string can only be the second NUL of the terminator: the set ends there, and a
  // string cut off by the end of the copy ends with it.
  while (p != end && *p != 0) {
    CALVIX_ASSERT(p < end);
    const std::uint8_t* const nul = std::find(p, end, std::uint8_t{0});
    strings.emplace_back(p, nul);
    p = (nul == end) ? end : nul + 1;
  }
  return strings;
}

std::optional<std::string> SmbiosStructure::String(std::uint8_t number) const {
  if (number == 0) return std::nullopt;
  std::vector<std::string> strings = Strings();
  if (number > strings.size()) return std::nullopt;
  return std::move(strings[number - 1]);
}

std::optional<std::string> SmbiosStructure::StringAt(std::size_t offset) const { return String(Field(offset)); }

SmbiosStructure FindStructureInFirmwareBlob(std::span<const std::uint8_t> blob, std::uint8_t type) {
  if (blob.size() < kBlobHeaderSize) return {};
  const std::size_t available = blob.size() - kBlobHeaderSize;
  const std::size_t length = std::min<std::size_t>(ReadU32(blob.data() + kBlobLengthAt), available);
  const std::uint8_t* p = blob.data() + kBlobHeaderSize;
  const std::uint8_t* const end = p + length;
  while (FormattedAreaFits(p, end)) {
    const std::uint8_t* const terminator = FindDoubleNul(p + p[1], end);
    CALVIX_ASSERT(terminator >= p + p[1] && terminator <= end);
    if (p[0] == type) return Copy(p, terminator);
    if (end - terminator < 2) break;
    p = AfterTerminator(terminator, end);
  }
  return {};
}

SmbiosStructure FindStructureInTable(std::span<const std::uint8_t> table, std::uint8_t type,
                                     const SmbiosEntryPoint& entryPoint) {
  const std::uint8_t* p = table.data();
  const std::uint8_t* const end = p + table.size();
  const std::size_t maxSize = entryPoint.maxStructureSize;
  for (unsigned index = 0; index < entryPoint.structureCount; ++index) {
    if (!FormattedAreaFits(p, end)) break;
    if (p[0] == type) {
      return Copy(p, p + std::min<std::size_t>(maxSize, static_cast<std::size_t>(end - p)));
    }
    const std::uint8_t* const strings = p + p[1];
    const std::uint8_t* const terminator = FindDoubleNul(strings, end);
    if (terminator == end || static_cast<std::size_t>(terminator - strings) >= maxSize) break;
    p = AfterTerminator(terminator, end);
  }
  return {};
}

}  // namespace calvix::sysinfo
