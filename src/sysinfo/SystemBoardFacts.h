#pragma once

// What the system-board object reports: firmware facts through the SMBIOS readers, processor
// facts from the registry.

#include <cstdint>
#include <string>

#include "sysinfo/Smbios.h"
#include "sysinfo/SystemSources.h"

namespace calvix::sysinfo {

enum class BoardFact {
  PcModel,
  PcManufacturer,
  PcSerialNumber,
  PcFormFactor,
  BiosVersion,
  BiosDate,
  BoardId,
  BoardVersion,
  BoardSerialNumber,
  PcVersion,
  OemString,
};

// Runs the whole discovery for the fact's structure type and reads the fact: "" when the tables,
// the structure or the string are missing (the OEM text included), "Unknown" when reading the
// tables failed.
std::string ReadBoardFact(SmbiosSource& source, BoardFact fact);

enum class ProcessorFact { Model, Identifier, Speed };

// A fact of processor 0, as stored; "Unknown" when the key or the value is missing.
std::string ReadProcessorFact(MachineRegistry& registry, ProcessorFact fact);

// The clock speed as the object shows it: 2400 gives "2400MHz".
std::string ProcessorSpeedText(std::uint32_t megahertz);

}  // namespace calvix::sysinfo
