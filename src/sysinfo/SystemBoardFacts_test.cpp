/*
 * Checks the board and processor facts end to end against in-memory sources. The helpers build
 * SMBIOS structures byte by byte, join them into a firmware blob and hand that to a fake source,
 * so the real readers parse it on each ReadBoardFact call. The cases keep three outcomes apart: a
 * value, empty text for something missing, and "Unknown" for a read that throws. The processor
 * tests fill a fake registry and also check which key and access mask were used.
 */
#include "sysinfo/SystemBoardFacts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sysinfo/SmbiosFakeSource.h"
#include "sysinfo/SystemFakeSources.h"

namespace calvix::sysinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fakes::FakeRegistry;
using fakes::FakeSmbiosSource;

// A well-formed structure: header, `fields` from offset 4 on, then the string set.
Bytes Structure(std::uint8_t type, Bytes fields, const std::vector<std::string>& strings) {
  // The length byte counts the 4-byte header and the fields but not the strings: 5 fields give 9.
  // It is one byte, so at most 251 field bytes fit.
  Bytes bytes = {type, static_cast<std::uint8_t>(4 + fields.size()), 0, 0};
  bytes.insert(bytes.end(), fields.begin(), fields.end());
  for (const std::string& text : strings) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  // A string set ends with two zero bytes. The last string's own terminator supplies the first of
  // them, so a structure without strings has to add it here.
  if (strings.empty()) bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// Puts an 8-byte header before the structures: four fixed bytes, then the table length, lowest
// byte first and without the header. A 300-byte table gives 2C 01 00 00.
Bytes FirmwareBlob(const std::vector<Bytes>& structures) {
  Bytes table;
  for (const Bytes& structure : structures) table.insert(table.end(), structure.begin(), structure.end());
  Bytes blob = {0, 2, 8, 0};
  const auto length = static_cast<std::uint32_t>(table.size());
  for (int shift = 0; shift < 32; shift += 8) blob.push_back(static_cast<std::uint8_t>(length >> shift));
  blob.insert(blob.end(), table.begin(), table.end());
  return blob;
}

// Major version 6 on the NT platform leads the discovery to the firmware table; the test with
// version 5 takes the memory path instead.
FakeSmbiosSource FirmwareSource(const std::vector<Bytes>& structures) {
  FakeSmbiosSource source;
  source.version = PlatformVersion{kPlatformWin32Nt, 6};
  source.firmwareTable = FirmwareBlob(structures);
  return source;
}

// Pads the fields with zeros to a structure of 0x19 (25) bytes, 21 of them after the header. Four
// string numbers are thus followed by 17 zeros; a longer list would be cut.
Bytes SystemInformation(Bytes numbers, const std::vector<std::string>& strings) {
  numbers.resize(0x19 - 4, 0);
  return Structure(1, numbers, strings);
}

// The first field is the number of the "Case Co" string; the chassis type is the second, at offset
// 5.
Bytes Chassis(std::uint8_t chassisType) { return Structure(3, {1, chassisType, 0, 0, 0}, {"Case Co"}); }

// A machine with every structure the object reads.
FakeSmbiosSource WellFilledMachine() {
  // String fields hold numbers counted from 1 into the structure's own strings. In the type 0
  // structure the 3 at offset 8 selects "06/08/2012", and the 2 at offset 5 selects "BiosCo"'s
  // neighbour "2.7".
  return FirmwareSource({
      Structure(0, {1, 2, 0, 0xE0, 3, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0}, {"BiosCo", "2.7", "06/08/2012"}),
      SystemInformation({1, 2, 3, 4}, {"Maker", "Model", "1.0", "SN1"}),
      Structure(2, {1, 2, 3, 4}, {"BoardCo", "B-100", "rev A", "BSN"}),
      Chassis(0x0A),
      Structure(11, {2}, {"  ABC ", "DEF "}),
      Structure(127, {}, {}),
  });
}

TEST(SystemBoardFacts, EachFactComesFromItsStructureAndString) {
  const std::vector<std::pair<BoardFact, std::string>> cases = {
      {BoardFact::PcModel, "Model"},         {BoardFact::PcManufacturer, "Maker"},  {BoardFact::PcSerialNumber, "SN1"},
      {BoardFact::PcVersion, "1.0"},         {BoardFact::PcFormFactor, "Notebook"}, {BoardFact::BiosVersion, "2.7"},
      {BoardFact::BiosDate, "06/08/2012"},   {BoardFact::BoardId, "B-100"},         {BoardFact::BoardVersion, "rev A"},
      {BoardFact::BoardSerialNumber, "BSN"}, {BoardFact::OemString, "ABC DEF"},
  };
  // One source serves all the cases, so a read must not depend on the reads before it.
  FakeSmbiosSource source = WellFilledMachine();
  for (const auto& [fact, expected] : cases) {
    EXPECT_EQ(ReadBoardFact(source, fact), expected) << static_cast<int>(fact);
  }
}

TEST(SystemBoardFacts, MissingValuesAreEmptyNotUnknown) {
  // String number 0 for the serial number, a chassis type without a name, OEM strings without
  // strings, and no base board at all.
  FakeSmbiosSource source = FirmwareSource({
      SystemInformation({1, 2, 3, 0}, {"Maker", "Model", "1.0"}),
      Chassis(0x00),
      Structure(11, {0}, {}),
  });
  for (const BoardFact fact : {BoardFact::PcSerialNumber, BoardFact::PcFormFactor, BoardFact::OemString,
                               BoardFact::BoardId, BoardFact::BiosVersion}) {
    EXPECT_EQ(ReadBoardFact(source, fact), "") << static_cast<int>(fact);
  }
  // Another string of the same structure still reads, which shows that the empty serial number
  // comes from its own 0 and not from a failed discovery.
  EXPECT_EQ(ReadBoardFact(source, BoardFact::PcModel), "Model");
  // Type 25 has no name in the reader's list and must give empty text, just as type 0 does.
  FakeSmbiosSource aboveNames = FirmwareSource({Chassis(0x19)});
  EXPECT_EQ(ReadBoardFact(aboveNames, BoardFact::PcFormFactor), "");
}

// The top bit of the chassis byte is the lock flag: 0x83 is 0x80 plus type 3, so the name must be
// that of type 3.
TEST(SystemBoardFacts, LockedChassisIsNamedByItsType) {
  FakeSmbiosSource source = FirmwareSource({Chassis(0x83)});
  EXPECT_EQ(ReadBoardFact(source, BoardFact::PcFormFactor), "Desktop");
}

TEST(SystemBoardFacts, NoTableSourceGivesEmptyTextEverywhere) {
  FakeSmbiosSource source;
  source.version = PlatformVersion{kPlatformWin32Nt, 5};  // memory path, and no memory to map
  // The loop needs OemString to stay the last enumerator and the values to run from 0 without
  // gaps; a fact added after it would not be covered.
  for (int fact = 0; fact <= static_cast<int>(BoardFact::OemString); ++fact) {
    EXPECT_EQ(ReadBoardFact(source, static_cast<BoardFact>(fact)), "") << fact;
  }
}

// Throws where the plain fake would return bytes, so a failed read can be told from an empty
// table.
class FaultingSource : public FakeSmbiosSource {
 public:
  std::vector<std::uint8_t> ReadFirmwareTable(std::uint32_t) override {
    throw std::runtime_error("fault while reading the firmware table");
  }
};

TEST(SystemBoardFacts, FaultWhileReadingGivesUnknown) {
  FaultingSource source;
  source.version = PlatformVersion{kPlatformWin32Nt, 6};
  for (int fact = 0; fact <= static_cast<int>(BoardFact::OemString); ++fact) {
    EXPECT_EQ(ReadBoardFact(source, static_cast<BoardFact>(fact)), "Unknown") << fact;
  }
}

// ---- Processor facts ----------------------------------------------------------------------------

constexpr const char* kProcessorKey = "Hardware\\Description\\System\\CentralProcessor\\0";

TEST(SystemBoardProcessor, FactsAreReadFromProcessorZero) {
  FakeRegistry registry;
  registry.keys = {kProcessorKey};
  // The leading blanks must come back unchanged, since the registry text is returned without
  // trimming.
  registry.texts[FakeRegistry::Slot(kProcessorKey, "ProcessorNameString")] = "  Fast CPU @ 2.40GHz";
  registry.texts[FakeRegistry::Slot(kProcessorKey, "Identifier")] = "x86 Family 6 Model 15 Stepping 11";
  registry.numbers[FakeRegistry::Slot(kProcessorKey, "~MHz")] = 0x0960;
  EXPECT_EQ(ReadProcessorFact(registry, ProcessorFact::Model), "  Fast CPU @ 2.40GHz");
  EXPECT_EQ(ReadProcessorFact(registry, ProcessorFact::Identifier), "x86 Family 6 Model 15 Stepping 11");
  EXPECT_EQ(ReadProcessorFact(registry, ProcessorFact::Speed), "2400MHz");
  // 131097 is 0x20019, the value of kKeyRead, in decimal. The loop shows that no other key or
  // access mask was tried.
  for (const std::string& read : registry.reads) EXPECT_EQ(read, std::string(kProcessorKey) + "|131097");
}

TEST(SystemBoardProcessor, MissingKeyOrValueGivesUnknown) {
  FakeRegistry withoutKey;
  FakeRegistry withoutValues;
  withoutValues.keys = {kProcessorKey};
  // The first registry fails to open the key; the second opens it but finds no value. Both leave
  // the value empty and must look the same to the caller.
  for (FakeRegistry* registry : {&withoutKey, &withoutValues}) {
    for (const ProcessorFact fact : {ProcessorFact::Model, ProcessorFact::Identifier, ProcessorFact::Speed}) {
      EXPECT_EQ(ReadProcessorFact(*registry, fact), "Unknown");
    }
  }
}

// Zero is formatted like any other number, and large values get neither separators nor a change of
// unit.
TEST(SystemBoardProcessor, SpeedText) {
  EXPECT_EQ(ProcessorSpeedText(0), "0MHz");
  EXPECT_EQ(ProcessorSpeedText(2400), "2400MHz");
  EXPECT_EQ(ProcessorSpeedText(3'500'000), "3500000MHz");
}

}  // namespace
}  // namespace calvix::sysinfo
