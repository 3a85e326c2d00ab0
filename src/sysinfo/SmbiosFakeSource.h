#pragma once

// A table source for tests and the fuzz driver: a firmware blob and a sparse physical memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sysinfo/Smbios.h"

namespace calvix::sysinfo::fakes {

struct MemoryRegion {
  std::uint64_t base = 0;
  std::vector<std::uint8_t> bytes;

  bool Holds(std::uint64_t address, std::uint64_t length) const {
    return address >= base && address - base <= bytes.size() && length <= bytes.size() - (address - base);
  }
};

class FakeSmbiosSource : public SmbiosSource {
 public:
  std::optional<PlatformVersion> version;
  bool entryPointsPresent = true;
  std::vector<std::uint8_t> firmwareTable;
  // A mapping succeeds only when one region holds the whole range, as a refused view would.
  std::vector<MemoryRegion> physicalMemory;
  int firmwareTableReads = 0;
  int mappings = 0;
  int lowMemoryReads = 0;

  std::optional<PlatformVersion> QueryVersion() override { return version; }

  bool ResolveSystemEntryPoints(bool) override { return entryPointsPresent; }

  std::vector<std::uint8_t> ReadFirmwareTable(std::uint32_t capacity) override {
    ++firmwareTableReads;
    if (firmwareTable.size() > capacity) return {};
    return firmwareTable;
  }

  std::optional<std::vector<std::uint8_t>> MapPhysicalMemory(std::uint64_t address, std::uint32_t length) override {
    ++mappings;
    for (const MemoryRegion& region : physicalMemory) {
      if (region.Holds(address, length)) {
        const auto first = region.bytes.begin() + static_cast<std::ptrdiff_t>(address - region.base);
        return std::vector<std::uint8_t>(first, first + length);
      }
    }
    return std::nullopt;
  }

  // Low memory is always there; what no region covers reads as zero.
  std::vector<std::uint8_t> ReadLowMemory(std::uint32_t address, std::uint32_t length) override {
    ++lowMemoryReads;
    std::vector<std::uint8_t> bytes(length, 0);
    const std::uint64_t end = std::uint64_t{address} + length;
    for (const MemoryRegion& region : physicalMemory) {
      const std::uint64_t first = std::max<std::uint64_t>(address, region.base);
      const std::uint64_t last = std::min<std::uint64_t>(end, region.base + region.bytes.size());
      if (first >= last) continue;
      std::copy(region.bytes.begin() + static_cast<std::ptrdiff_t>(first - region.base),
                region.bytes.begin() + static_cast<std::ptrdiff_t>(last - region.base),
                bytes.begin() + static_cast<std::ptrdiff_t>(first - address));
    }
    return bytes;
  }
};

}  // namespace calvix::sysinfo::fakes
