/*
 * Turns a requested fact into the text to show. For board facts a switch pairs each fact with a
 * reader type and one of its getters; a new reader is built over the source for every request, and
 * nothing is cached between calls. A missing board fact becomes empty text and a thrown fault
 * becomes "Unknown". Processor facts skip the readers and come straight from one registry key,
 * where a missing value is "Unknown" instead.
 */
#include "sysinfo/SystemBoardFacts.h"

#include <cstdio>
#include <optional>

#include "sysinfo/OperatingSystemFacts.h"

namespace calvix::sysinfo {
namespace {

constexpr const char* kProcessorKey = "Hardware\\Description\\System\\CentralProcessor\\0";

// The reader lives only for this call. The result is an owned string, so it stays valid once the
// reader is gone.
template <class Reader, class Getter>
std::optional<std::string> Read(SmbiosSource& source, Getter getter) {
  const Reader reader(source);
  return (reader.*getter)();
}

std::optional<std::string> ReadFromTables(SmbiosSource& source, BoardFact fact) {
  switch (fact) {
    case BoardFact::PcModel:
      return Read<SmSystemInformation>(source, &SmSystemInformation::GetProductName);
    case BoardFact::PcManufacturer:
      return Read<SmSystemInformation>(source, &SmSystemInformation::GetManufacturer);
    case BoardFact::PcSerialNumber:
      return Read<SmSystemInformation>(source, &SmSystemInformation::GetSerialNumber);
    case BoardFact::PcVersion:
      return Read<SmSystemInformation>(source, &SmSystemInformation::GetVersion);
    case BoardFact::PcFormFactor:
      return Read<SmSystemChassis>(source, &SmSystemChassis::GetChassisTypeName);
    case BoardFact::BiosVersion:
      return Read<SmBiosInformation>(source, &SmBiosInformation::GetVersion);
    case BoardFact::BiosDate:
      return Read<SmBiosInformation>(source, &SmBiosInformation::GetReleaseDate);
    case BoardFact::BoardId:
      return Read<SmBoardInformation>(source, &SmBoardInformation::GetProduct);
    case BoardFact::BoardVersion:
      return Read<SmBoardInformation>(source, &SmBoardInformation::GetVersion);
    case BoardFact::BoardSerialNumber:
      return Read<SmBoardInformation>(source, &SmBoardInformation::GetSerialNumber);
    case BoardFact::OemString:
      return Read<CSmType11>(source, &CSmType11::GetOemText);
  }
  // Every enumerator returns above, so only a value cast from outside the enum gets here;
  // ReadBoardFact turns it into "".
  return std::nullopt;
}

}  // namespace

std::string ReadBoardFact(SmbiosSource& source, BoardFact fact) {
  // Building the reader and calling its getter both happen inside this try, so a throw from either
  // becomes text.
  try {
    return ReadFromTables(source, fact).value_or(std::string());
  } catch (...) {
    // A fault while reading the tables, or no memory to copy them into.
    return kUnknownText;
  }
}

std::string ReadProcessorFact(MachineRegistry& registry, ProcessorFact fact) {
  switch (fact) {
    case ProcessorFact::Model:
      return registry.ReadText(kProcessorKey, kKeyRead, "ProcessorNameString").value.value_or(kUnknownText);
    case ProcessorFact::Identifier:
      return registry.ReadText(kProcessorKey, kKeyRead, "Identifier").value.value_or(kUnknownText);
    case ProcessorFact::Speed: {
      // Presence is tested, not the number: a stored 0 gives "0MHz", not "Unknown".
      const std::optional<std::uint32_t> speed = registry.ReadNumber(kProcessorKey, kKeyRead, "~MHz").value;
      return speed ? ProcessorSpeedText(*speed) : std::string(kUnknownText);
    }
  }
  return kUnknownText;
}

std::string ProcessorSpeedText(std::uint32_t megahertz) {
  char text[24];
  // At most 11 characters for the int, 3 for the unit and the terminator make 15 bytes, within the
  // 24.
  std::snprintf(text, sizeof text, "%dMHz", static_cast<int>(megahertz));
  return text;
}

}  // namespace calvix::sysinfo
