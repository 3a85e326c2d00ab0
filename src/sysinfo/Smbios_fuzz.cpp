// Fuzz target for the SMBIOS parser: one input serves as a firmware-table blob, as a structure
// table, and as the BIOS segment of physical memory on each platform generation, and every reader
// runs over it. The sanitizers catch any read outside the buffers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sysinfo/Smbios.h"
#include "sysinfo/SmbiosFakeSource.h"
#include "sysinfo/SmbiosTable.h"

namespace {

using calvix::sysinfo::fakes::FakeSmbiosSource;
using calvix::sysinfo::fakes::MemoryRegion;

constexpr std::uint32_t kBiosSegment = 0xF0000;
constexpr std::size_t kSegmentSize = 0x10000;
// Must match the cases of RunReader, where the default branch is the fifth reader. A reader added
// there without raising this count is not reached by the loop or by the modulo below.
constexpr unsigned kReaderCount = 5;

// Keeps results alive so that nothing is optimised away.
volatile std::size_t g_sink = 0;

void Consume(const std::optional<std::string>& text) {
  // C++20 deprecates compound assignment to a volatile object, so the sum is written as a separate
  // read and write.
  if (text) g_sink = g_sink + text->size();
}

void ReadEverything(const calvix::sysinfo::SmbiosStructure& structure) {
  // Covers 0, which means no string, the low numbers that small inputs can satisfy, and 255, the
  // largest number a byte can hold.
  for (const std::uint8_t number : {0, 1, 2, 3, 4, 5, 127, 255}) Consume(structure.String(number));
  // Each offset is also tried as the place of a string number, whatever the structure type, so
  // arbitrary bytes are used as string numbers.
  for (std::size_t offset = 0; offset < 0x20; ++offset) {
    g_sink = g_sink + structure.Field(offset);
    Consume(structure.StringAt(offset));
  }
  // A formatted length is at most 255, so its last offset is 254 and both of these lie outside any
  // structure. 0x100 also no longer fits in one byte.
  g_sink = g_sink + structure.Field(0xFF) + structure.Field(0x100);
  g_sink = g_sink + structure.Strings().size() + structure.Type() + structure.FormattedLength();
}

void RunReader(FakeSmbiosSource& source, unsigned which) {
  switch (which) {
    case 0: {
      const calvix::sysinfo::SmBiosInformation bios(source);
      Consume(bios.GetReleaseDate());
      g_sink = g_sink + static_cast<std::size_t>(bios.GetRomSizeKb());
      Consume(bios.GetVendor());
      Consume(bios.GetVersion());
      break;
    }
    case 1: {
      const calvix::sysinfo::SmSystemInformation system(source);
      Consume(system.GetProductName());
      Consume(system.GetSerialNumber());
      Consume(system.GetManufacturer());
      Consume(system.GetVersion());
      break;
    }
    case 2: {
      const calvix::sysinfo::SmBoardInformation board(source);
      Consume(board.GetProduct());
      Consume(board.GetSerialNumber());
      Consume(board.GetManufacturer());
      Consume(board.GetVersion());
      break;
    }
    case 3: {
      const calvix::sysinfo::SmSystemChassis chassis(source);
      Consume(chassis.GetManufacturer());
      Consume(chassis.GetChassisTypeName());
      break;
    }
    default:
      Consume(calvix::sysinfo::CSmType11(source).GetOemText());
      break;
  }
}

FakeSmbiosSource SourceFor(std::span<const std::uint8_t> input, calvix::sysinfo::PlatformVersion version) {
  FakeSmbiosSource source;
  source.version = version;
  source.firmwareTable.assign(input.begin(), input.end());
  std::vector<std::uint8_t> segment(input.begin(), input.end());
  // Zero padding makes the region cover 0xF0000 to 0xFFFFF even for a tiny input, and adds no
  // anchor of its own. A longer input keeps its full size.
  if (segment.size() < kSegmentSize) segment.resize(kSegmentSize, 0);
  source.physicalMemory.push_back(MemoryRegion{kBiosSegment, std::move(segment)});
  return source;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  // The wanted type comes from the input, so the fuzzer can steer towards a match; empty input
  // falls back to type 1.
  const std::uint8_t type = size > 0 ? data[0] : 1;

  ReadEverything(calvix::sysinfo::FindStructureInFirmwareBlob(input, type));
  if (const auto entryPoint = calvix::sysinfo::ScanEntryPoint(input)) {
    // The modulus size + 1 keeps the start within 0 to size, as subspan requires. For 32 bytes and
    // address 0xF2010 the start is 991248 % 33 = 27; a start equal to size gives an empty table.
    const std::size_t start = entryPoint->tableAddress % (size + 1);
    ReadEverything(calvix::sysinfo::FindStructureInTable(input.subspan(start), type, *entryPoint));
  }
  // Reaches the table walk without needing an anchor in the input. The count takes any 16-bit
  // value and the maximum size runs from 0 to 0xFF0 in steps of 16, where 0 makes even a match an
  // empty copy.
  if (size >= 4) {
    const calvix::sysinfo::SmbiosEntryPoint entryPoint{
        .structureCount = static_cast<std::uint16_t>(data[1] | (data[2] << 8)),
        .maxStructureSize = static_cast<std::uint16_t>(data[3] << 4)};
    ReadEverything(calvix::sysinfo::FindStructureInTable(input.subspan(4), type, entryPoint));
  }

  // Every reader on the firmware table; on the memory paths, whose discovery scans a whole
  // 64 KiB segment per reader, one reader chosen by the input.
  FakeSmbiosSource firmware = SourceFor(input, {calvix::sysinfo::kPlatformWin32Nt, 6});
  for (unsigned which = 0; which < kReaderCount; ++which) RunReader(firmware, which);
  ReadEverything(calvix::sysinfo::SmBios(firmware).GetStructure(type));
  for (const calvix::sysinfo::PlatformVersion version :
       {calvix::sysinfo::PlatformVersion{calvix::sysinfo::kPlatformWin32Nt, 5},
        calvix::sysinfo::PlatformVersion{1, 4}}) {
    FakeSmbiosSource memory = SourceFor(input, version);
    const calvix::sysinfo::SmBios smbios(memory);
    ReadEverything(smbios.GetStructure(type));
    RunReader(memory, type % kReaderCount);
  }
  return 0;
}
