#include "sysinfo/Smbios.h"

#include <algorithm>

#include "platform/Invariant.h"

namespace calvix::sysinfo {
namespace {

constexpr std::uint32_t kScanBase = 0xF0000;
constexpr std::uint32_t kScanLength = 0x10000;  // the whole BIOS segment
constexpr std::uint32_t kFirmwareTableCapacity = 0x10000;
constexpr std::uint32_t kPageSize = 0x1000;
constexpr std::uint32_t kTablePageCount = 16;
constexpr std::uint32_t kTableImageSize = kTablePageCount * kPageSize;
constexpr std::uint32_t kLowMemoryEnd = 0x100000;
constexpr std::uint32_t kFirstFirmwareTableMajorVersion = 6;

constexpr std::size_t kRomSizeAt = 9;
constexpr std::size_t kChassisTypeAt = 5;
constexpr std::uint8_t kChassisTypeMask = 0x7F;  // the top bit is the lock flag

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

}  // namespace

SmBios::SmBios(SmbiosSource& source) : source_(source) { Initialize(); }

void SmBios::Initialize() {
  // Without the version the generation is unknown, and guessing the oldest one would mean
  // reading low memory in place on a system that does not show it.
  const std::optional<PlatformVersion> version = source_.QueryVersion();
  if (!version) return;
  isNt_ = version->platformId == kPlatformWin32Nt;
  useFirmwareTable_ = isNt_ && version->majorVersion >= kFirstFirmwareTableMajorVersion;
  if (!isNt_) {
    ScanEntryPoint(source_.ReadLowMemory(kScanBase, kScanLength));
    return;
  }
  if (!source_.ResolveSystemEntryPoints(useFirmwareTable_)) return;
  if (useFirmwareTable_) {
    found_ = true;
    return;
  }
  if (const auto view = source_.MapPhysicalMemory(kScanBase, kScanLength)) ScanEntryPoint(*view);
}

void SmBios::ScanEntryPoint(std::span<const std::uint8_t> image) {
  if (const std::optional<SmbiosEntryPoint> entryPoint = sysinfo::ScanEntryPoint(image)) {
    entryPoint_ = *entryPoint;
    found_ = true;
  }
}

SmbiosStructure SmBios::GetStructure(std::uint8_t type) const {
  if (!found_) return {};
  return useFirmwareTable_ ? GetStructureFromFirmwareTable(type) : GetStructureFromMemory(type);
}

SmbiosStructure SmBios::GetStructureFromFirmwareTable(std::uint8_t type) const {
  return FindStructureInFirmwareBlob(source_.ReadFirmwareTable(kFirmwareTableCapacity), type);
}

SmbiosStructure SmBios::GetStructureFromMemory(std::uint8_t type) const {
  if (!isNt_) return FindStructureInTable(ReadLowMemoryTable(), type, entryPoint_);
  const std::vector<std::uint8_t> image = CopyTablePages();
  const std::size_t start = entryPoint_.tableAddress % kPageSize;
  CALVIX_ASSERT(start < image.size());  // the table starts in the first page of the copy
  return FindStructureInTable(std::span(image).subspan(start), type, entryPoint_);
}

// Sixteen pages from the one holding the table start, wherever it lies: firmware often puts the
// table above the first megabyte. The first page that does not map ends the copy and leaves the
// rest zero.
std::vector<std::uint8_t> SmBios::CopyTablePages() const {
  std::vector<std::uint8_t> image(kTableImageSize, 0);
  const std::uint64_t firstPage = entryPoint_.tableAddress - entryPoint_.tableAddress % kPageSize;
  for (std::uint32_t index = 0; index < kTablePageCount; ++index) {
    const auto page = source_.MapPhysicalMemory(firstPage + std::uint64_t{index} * kPageSize, kPageSize);
    if (!page) break;
    CALVIX_ASSERT(std::size_t{index + 1} * kPageSize <= image.size());
    std::copy_n(page->begin(), std::min<std::size_t>(page->size(), kPageSize),
                image.begin() + std::size_t{index} * kPageSize);
  }
  return image;
}

// Only the low megabyte can be read in place; a table above it cannot be reached this way.
std::vector<std::uint8_t> SmBios::ReadLowMemoryTable() const {
  const std::uint32_t address = entryPoint_.tableAddress;
  if (address >= kLowMemoryEnd) return {};
  const std::uint32_t length = std::min(kTableImageSize, kLowMemoryEnd - address);
  CALVIX_ASSERT(length > 0 && address + length <= kLowMemoryEnd);  // only the low megabyte is read in place
  return source_.ReadLowMemory(address, length);
}

SmStructureReader::SmStructureReader(SmbiosSource& source, std::uint8_t type) : SmBios(source) {
  if (IsFound()) structure_ = GetStructure(type);
}

std::optional<std::string> SmStructureReader::GetStructureString(std::size_t offset) const {
  if (!structure_) return std::nullopt;
  return structure_->StringAt(offset);
}

int SmBiosInformation::GetRomSizeKb() const {
  if (!Structure() || Structure()->FormattedLength() <= kRomSizeAt) return 0;
  return (Structure()->Field(kRomSizeAt) + 1) * 64;
}

std::optional<std::string> SmSystemChassis::GetChassisTypeName() const {
  if (!Structure()) return std::nullopt;
  const unsigned chassisType = Structure()->Field(kChassisTypeAt) & kChassisTypeMask;
  if (chassisType == 0 || chassisType > ChassisTypeNames.size()) return std::nullopt;
  return std::string(ChassisTypeNames[chassisType - 1]);
}

std::optional<std::string> CSmType11::GetOemText() const {
  if (!Structure()) return std::nullopt;
  std::string text;
  for (const std::string& part : Structure()->Strings()) text += part;
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace calvix::sysinfo
