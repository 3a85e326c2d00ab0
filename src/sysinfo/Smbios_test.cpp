/*
 * Checks the SMBIOS readers and the parser beneath them against tables assembled byte by byte. The
 * builders turn structures into a firmware blob or a memory image with an entry point, and Machine
 * places the same table behind a fake source for each platform generation, so one expectation can
 * be run on all three. Later groups break discovery step by step, move the table around in memory,
 * and feed malformed bytes straight to the two walks. Expected values separate three outcomes: no
 * value, an empty string, and a text.
 */
#include "sysinfo/Smbios.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sysinfo/SmbiosFakeSource.h"
#include "sysinfo/SmbiosTable.h"

namespace calvix::sysinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fakes::FakeSmbiosSource;
using fakes::MemoryRegion;

// ---- Fixture builders -------------------------------------------------------------------------

void PutU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  // Low byte first, the order in which the parser reads. The buffer must already hold both bytes,
  // as nothing here grows it.
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  // The low half goes first, so 0x0A0B0C0D is stored as 0D 0C 0B 0A.
  PutU16(bytes, at, static_cast<std::uint16_t>(value));
  PutU16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

void Put(Bytes& bytes, std::size_t at, const Bytes& what) {
  // Overwrites in place, so `what` has to fit between `at` and the end of the buffer.
  std::copy(what.begin(), what.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Adds no NUL, so an anchor made this way takes up exactly its letters.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// A well-formed structure: header, `fields` from offset 4 on, then the string set.
Bytes Structure(std::uint8_t type, const Bytes& fields, const std::vector<std::string>& strings) {
  // The formatted length counts the four header bytes as well as the fields. It is stored in one
  // byte, so more than 251 field bytes would wrap.
  Bytes bytes = {type, static_cast<std::uint8_t>(4 + fields.size()), 0x34, 0x12};
  bytes.insert(bytes.end(), fields.begin(), fields.end());
  for (const std::string& text : strings) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  // A string set ends in two NULs either way. With strings, the last one brings the first NUL:
  // {"AB"} gives 'A' 'B' 0 0. Without strings both must be added here, giving 0 0.
  if (strings.empty()) bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// Type 1 with the string numbers for manufacturer, product, version and serial number.
Bytes SystemInformation(std::uint8_t maker, std::uint8_t product, std::uint8_t version, std::uint8_t serial,
                        const std::vector<std::string>& strings) {
  // These land at offsets 4 to 7, after the header. The zero fill below brings the formatted area
  // to 0x19 = 25 bytes, so the string set starts at offset 25.
  Bytes fields = {maker, product, version, serial};
  fields.resize(0x19 - 4, 0);  // UUID and wake-up type
  return Structure(1, fields, strings);
}

Bytes BiosInformation(std::uint8_t romSize, const std::vector<std::string>& strings) {
  // With the header in front, the vendor number is at offset 4, the version at 5, the release date
  // at 8 and the ROM size at 9.
  Bytes fields = {1, 2, 0x00, 0xE0, 3, romSize};
  fields.resize(0x12 - 4, 0);  // characteristics
  return Structure(0, fields, strings);
}

Bytes BaseBoard(const std::vector<std::string>& strings) { return Structure(2, {1, 2, 3, 4}, strings); }

// The chassis type sits at offset 5, behind the manufacturer's string number, and the formatted
// area is 9 bytes long.
Bytes Chassis(std::uint8_t chassisType) { return Structure(3, {1, chassisType, 0, 0, 0}, {"Case Co"}); }

Bytes OemStrings(const std::vector<std::string>& strings) {
  return Structure(11, {static_cast<std::uint8_t>(strings.size())}, strings);
}

// Six bytes in all, a bare header and two NULs. The parser gives type 127 no special treatment;
// its walks end by length or by count.
Bytes EndOfTable() { return Structure(127, {}, {}); }

// A test can pass a `length` that differs from the table's real size, to make the header claim too
// little or too much. Without it the header tells the truth.
Bytes FirmwareBlob(const Bytes& table, std::optional<std::uint32_t> length = std::nullopt) {
  Bytes blob(8 + table.size(), 0);
  blob[1] = 2;
  blob[2] = 4;
  PutU32(blob, 4, length.value_or(static_cast<std::uint32_t>(table.size())));
  std::copy(table.begin(), table.end(), blob.begin() + 8);
  return blob;
}

Bytes SmEntryPoint(const SmbiosEntryPoint& entryPoint) {
  Bytes bytes(0x1F, 0);
  Put(bytes, 0, Text("_SM_"));
  PutU16(bytes, 0x08, entryPoint.maxStructureSize);
  // The inner anchor lies on a 4-byte boundary whenever the outer one does, so the "_DMI_" pass
  // can find it once "_SM_" is damaged.
  Put(bytes, 0x10, Text("_DMI_"));
  PutU16(bytes, 0x16, static_cast<std::uint16_t>(entryPoint.tableLength));
  PutU32(bytes, 0x18, entryPoint.tableAddress);
  PutU16(bytes, 0x1C, entryPoint.structureCount);
  return bytes;
}

// Another spelling of `anchor` must keep five characters, or it would leave part of the anchor
// zero or spill into the bytes after it.
Bytes DmiEntryPoint(std::uint32_t tableAddress, std::uint16_t structureCount, const std::string& anchor = "_DMI_") {
  Bytes bytes(0x0F, 0);
  Put(bytes, 0, Text(anchor));
  PutU32(bytes, 0x08, tableAddress);
  PutU16(bytes, 0x0C, structureCount);
  return bytes;
}

Bytes Image(std::size_t size, const std::vector<std::pair<std::size_t, Bytes>>& placed) {
  Bytes image(size, 0);
  // Pieces are placed in the order given, so a later one overwrites an earlier one where they
  // overlap.
  for (const auto& [offset, bytes] : placed) Put(image, offset, bytes);
  return image;
}

// Wraps the text in an optional, so that an expected S("") stays different from std::nullopt in
// comparisons.
std::optional<std::string> S(const char* text) { return std::string(text); }

// ---- A machine on each platform generation --------------------------------------------------------

enum class Generation { FirmwareTable, PhysicalSection, LowMemory };

// GoogleTest puts these names into the test names, so they must be unique and made of letters,
// digits and underscores only.
std::string GenerationName(const ::testing::TestParamInfo<Generation>& info) {
  switch (info.param) {
    case Generation::FirmwareTable:
      return "FirmwareTable";
    case Generation::PhysicalSection:
      return "PhysicalSection";
    case Generation::LowMemory:
      return "LowMemory";
  }
  return "Unknown";
}

constexpr std::uint32_t kBiosSegment = 0xF0000;
constexpr std::uint32_t kTableAddress = 0xF2010;  // not on a page boundary

// The same structure table, reachable the way each generation reaches it. Structures are
// counted so that the entry point covers exactly those given.
FakeSmbiosSource Machine(Generation generation, const std::vector<Bytes>& structures,
                         std::uint16_t maxStructureSize = 0x200) {
  Bytes table;
  for (const Bytes& structure : structures) table.insert(table.end(), structure.begin(), structure.end());
  FakeSmbiosSource source;
  if (generation == Generation::FirmwareTable) {
    source.version = PlatformVersion{kPlatformWin32Nt, 6};
    // `maxStructureSize` plays no part on this path: the blob walk copies up to the terminator
    // instead of a fixed size.
    source.firmwareTable = FirmwareBlob(table);
    return source;
  }
  source.version =
      generation == Generation::PhysicalSection ? PlatformVersion{kPlatformWin32Nt, 5} : PlatformVersion{1, 4};
  // The count matters because the image behind the table is zero-filled; with an exact count the
  // walk ends after the last structure given and does not read the filler.
  const SmbiosEntryPoint entryPoint{.structureCount = static_cast<std::uint16_t>(structures.size()),
                                    .maxStructureSize = maxStructureSize,
                                    .tableAddress = kTableAddress,
                                    .tableLength = static_cast<std::uint32_t>(table.size())};
  // The entry point goes to 0x100 in the segment and the table to 0xF2010 - 0xF0000 = 0x2010, far
  // enough apart that neither overwrites the other here.
  source.physicalMemory.push_back(MemoryRegion{
      kBiosSegment, Image(0x10000, {{0x100, SmEntryPoint(entryPoint)}, {kTableAddress - kBiosSegment, table}})});
  return source;
}

class SmbiosOnEveryGeneration : public ::testing::TestWithParam<Generation> {};

INSTANTIATE_TEST_SUITE_P(Generations, SmbiosOnEveryGeneration,
                         ::testing::Values(Generation::FirmwareTable, Generation::PhysicalSection,
                                           Generation::LowMemory),
                         GenerationName);

// The wanted structure comes second, so the walk has to step over the BIOS structure and its
// strings first. All four strings differ, so a reader that used a neighbouring offset would return
// the wrong one.
TEST_P(SmbiosOnEveryGeneration, SystemInformationGivesEachStringByItsNumber) {
  FakeSmbiosSource source =
      Machine(GetParam(), {BiosInformation(0x0F, {"Bios Co", "V1", "01/02/2003"}),
                           SystemInformation(1, 2, 3, 4, {"Maker", "Model", "1.0", "SN1"}), EndOfTable()});
  const SmSystemInformation system(source);
  ASSERT_TRUE(system.IsFound());
  EXPECT_EQ(system.GetManufacturer(), S("Maker"));
  EXPECT_EQ(system.GetProductName(), S("Model"));
  EXPECT_EQ(system.GetVersion(), S("1.0"));
  EXPECT_EQ(system.GetSerialNumber(), S("SN1"));
}

TEST_P(SmbiosOnEveryGeneration, BiosInformationGivesStringsAndRomSize) {
  FakeSmbiosSource source = Machine(GetParam(), {BiosInformation(0x0F, {"Bios Co", "V1", "01/02/2003"}), EndOfTable()});
  const SmBiosInformation bios(source);
  EXPECT_EQ(bios.GetVendor(), S("Bios Co"));
  EXPECT_EQ(bios.GetVersion(), S("V1"));
  EXPECT_EQ(bios.GetReleaseDate(), S("01/02/2003"));
  // The stored byte counts 64 KB blocks less one: 0x0F gives (15 + 1) * 64 = 1024.
  EXPECT_EQ(bios.GetRomSizeKb(), 1024);
}

TEST_P(SmbiosOnEveryGeneration, MissingStringsAreNull) {
  // Serial number 0 means no value; version 3 points past the last of two strings, and on the
  // memory path the copy goes on into the next structure, whose strings must not be lent.
  FakeSmbiosSource source = Machine(GetParam(), {SystemInformation(1, 2, 3, 0, {"Maker", "Model"}),
                                                 BaseBoard({"Board Co", "B1", "rev", "BSN"}), EndOfTable()});
  const SmSystemInformation system(source);
  EXPECT_EQ(system.GetSerialNumber(), std::nullopt);
  EXPECT_EQ(system.GetVersion(), std::nullopt);
  EXPECT_EQ(system.GetProductName(), S("Model"));

  // The same board strings that the system reader must not return are found when the walk looks
  // for type 2 itself.
  const SmBoardInformation board(source);
  EXPECT_EQ(board.GetManufacturer(), S("Board Co"));
  EXPECT_EQ(board.GetProduct(), S("B1"));
  EXPECT_EQ(board.GetVersion(), S("rev"));
  EXPECT_EQ(board.GetSerialNumber(), S("BSN"));
}

TEST_P(SmbiosOnEveryGeneration, ChassisTypeNameIgnoresTheLockFlag) {
  // The flag is the top bit: 0x83 without it is 0x03 and 0x98 is 0x18, so each shares its name
  // with the plain value. 0x18 is the last value named here and 0x19 the first past it. 0x80 and
  // 0xFF reduce to 0x00 and 0x7F, which have no name.
  const std::vector<std::pair<std::uint8_t, std::optional<std::string>>> cases = {
      {0x01, S("Other")},          {0x03, S("Desktop")},        {0x83, S("Desktop")}, {0x0A, S("Notebook")},
      {0x18, S("Sealed-case PC")}, {0x98, S("Sealed-case PC")}, {0x19, std::nullopt}, {0x00, std::nullopt},
      {0x80, std::nullopt},        {0xFF, std::nullopt},
  };
  for (const auto& [chassisType, name] : cases) {
    FakeSmbiosSource source = Machine(GetParam(), {Chassis(chassisType), EndOfTable()});
    const SmSystemChassis chassis(source);
    EXPECT_EQ(chassis.GetChassisTypeName(), name) << "chassis type " << int{chassisType};
    EXPECT_EQ(chassis.GetManufacturer(), S("Case Co"));
  }
}

TEST_P(SmbiosOnEveryGeneration, OemTextJoinsStringsAndTrimsTheEnds) {
  // Only the ends of the joined text are trimmed: "ABC" and " DEF " join to "ABC DEF ", which
  // keeps its inner space and loses the last one. Strings made of blanks are not empty in the
  // table, so they do not end the string set, yet trimming leaves nothing of them.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"ABC", " DEF "}, "ABC DEF"},
      {{"\t A", "B", "C \r\n"}, "ABC"},
      {{" ", "  "}, ""},
      {{}, ""},
  };
  for (const auto& [strings, text] : cases) {
    FakeSmbiosSource source = Machine(GetParam(), {OemStrings(strings), EndOfTable()});
    // A structure without strings gives an empty text and not std::nullopt, which is what a failed
    // discovery gives.
    EXPECT_EQ(CSmType11(source).GetOemText(), std::optional(text));
  }
}

TEST_P(SmbiosOnEveryGeneration, AbsentTypeGivesEmptyValues) {
  FakeSmbiosSource source =
      Machine(GetParam(), {BiosInformation(0x0F, {"Bios Co"}), SystemInformation(1, 0, 0, 0, {"Maker"}), EndOfTable()});
  const SmBoardInformation board(source);
  // IsFound() tells whether discovery succeeded, not whether the type is in the table. The absent
  // board therefore shows up as a structure that is present but has no bytes.
  ASSERT_TRUE(board.IsFound());
  ASSERT_TRUE(board.Structure().has_value());
  EXPECT_TRUE(board.Structure()->Bytes().empty());
  EXPECT_EQ(board.GetManufacturer(), std::nullopt);
  EXPECT_EQ(board.GetProduct(), std::nullopt);
  EXPECT_EQ(CSmType11(source).GetOemText(), S(""));
  EXPECT_EQ(SmSystemChassis(source).GetChassisTypeName(), std::nullopt);
}

TEST_P(SmbiosOnEveryGeneration, StructureCopyMatchesTheWalk) {
  const Bytes system = SystemInformation(1, 2, 3, 4, {"Maker", "Model", "1.0", "SN1"});
  // The system structure is 25 + 20 + 1 = 46 bytes long. A maximum of 0x40 = 64 holds it whole and
  // takes 18 more bytes: the 6-byte end structure and 12 zeros of the image.
  FakeSmbiosSource source = Machine(GetParam(), {system, EndOfTable()}, 0x40);
  const SmbiosStructure copy = SmSystemInformation(source).Structure().value();
  if (GetParam() == Generation::FirmwareTable) {
    // Up to, not including, the double NUL.
    EXPECT_EQ(Bytes(copy.Bytes().begin(), copy.Bytes().end()), Bytes(system.begin(), system.end() - 2));
  } else {
    // Exactly maxStructureSize bytes from the structure's start.
    ASSERT_EQ(copy.Bytes().size(), 0x40u);
    // Compares the structure's own 46 bytes; the rest of the copy comes from what follows it in
    // memory.
    EXPECT_TRUE(std::equal(system.begin(), system.end(), copy.Bytes().begin()));
  }
}

// ---- Discovery ------------------------------------------------------------------------------------

TEST(SmbiosScanEntryPoint, AnchorsAndTheirPrecedence) {
  // Every byte of these values is different, so swapped bytes or two fields read from each other's
  // offsets cannot go unnoticed.
  const SmbiosEntryPoint sm{
      .structureCount = 0x0102, .maxStructureSize = 0x0304, .tableAddress = 0x0A0B0C0D, .tableLength = 0x0506};
  const SmbiosEntryPoint dmi{
      .structureCount = 7, .maxStructureSize = 1024, .tableAddress = 0x000E1234, .tableLength = 0xFFFF};
  struct Case {
    const char* name;
    Bytes image;
    std::optional<SmbiosEntryPoint> expected;
  };
  // The cut-off cases lie just inside the image: at 0xFFF0 only 16 of the 30 bytes needed remain,
  // and at 0xFFFC only 4 of the 5 anchor letters. The image filled with 0x5F consists of
  // underscores, so each position matches the first letter of both anchors and fails on the
  // second.
  const std::vector<Case> cases = {
      {"_SM_ at 0x10 wins over _DMI_ at 0",
       Image(0x10000, {{0x00, DmiEntryPoint(0x000E1234, 7)}, {0x10, SmEntryPoint(sm)}}), sm},
      {"lower-case _dmi_ at 0x20", Image(0x10000, {{0x20, DmiEntryPoint(0x000E1234, 7, "_dmi_")}}), dmi},
      {"mixed-case _dMi_", Image(0x10000, {{0x400, DmiEntryPoint(0x000E1234, 7, "_dMi_")}}), dmi},
      {"damaged _SM_ leaves its intermediate _DMI_",
       [&] {
         // One wrong letter hides the outer anchor at 0x40 and leaves the inner one at 0x50. Its
         // address field at 0x50 + 0x08 is the outer one at 0x40 + 0x18, so address and count
         // survive, while size and length take the fixed "_DMI_" values.
         Bytes image = Image(0x10000, {{0x40, SmEntryPoint(sm)}});
         image[0x41] = 'X';
         return image;
       }(),
       SmbiosEntryPoint{.structureCount = sm.structureCount,
                        .maxStructureSize = 1024,
                        .tableAddress = sm.tableAddress,
                        .tableLength = 0xFFFF}},
      {"first _SM_ wins", Image(0x10000, {{0x40, SmEntryPoint(sm)}, {0x80, SmEntryPoint({})}}), sm},
      {"_SM_ at 0x12 is off the boundary", Image(0x10000, {{0x12, SmEntryPoint(sm)}}), std::nullopt},
      {"_DMI_ at 0x21 is off the boundary", Image(0x10000, {{0x21, DmiEntryPoint(1, 1)}}), std::nullopt},
      {"_SM_ in lower case is not an anchor", Image(0x10000, {{0x10, Text("_sm_")}}), std::nullopt},
      {"no anchor", Bytes(0x10000, 0x5F), std::nullopt},
      {"empty image", Bytes{}, std::nullopt},
      {"_SM_ cut off by the end", Image(0x10000, {{0xFFF0, Text("_SM_")}}), std::nullopt},
      {"_DMI_ cut off by the end", Image(0x10000, {{0xFFFC, Text("_DMI")}}), std::nullopt},
      {"a cut-off _SM_ leaves an earlier _DMI_",
       Image(0x10000, {{0x40, DmiEntryPoint(0x000E1234, 7)}, {0xFFF8, Text("_SM_")}}), dmi},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanEntryPoint(c.image), c.expected) << c.name;
}

TEST(SmbiosDiscovery, SourcesThatFailLeaveNothingFound) {
  struct Case {
    const char* name;
    FakeSmbiosSource source;
  };
  std::vector<Case> cases;
  // Each case starts from a machine that works and changes one thing, so the failure can be put
  // down to that change alone.
  auto add = [&](const char* name, Generation generation, auto&& change) {
    FakeSmbiosSource source = Machine(generation, {SystemInformation(1, 2, 3, 4, {"M", "P", "V", "S"})});
    change(source);
    cases.push_back({name, std::move(source)});
  };
  add("version query fails", Generation::LowMemory, [](FakeSmbiosSource& s) { s.version.reset(); });
  add("firmware entry points missing", Generation::FirmwareTable,
      [](FakeSmbiosSource& s) { s.entryPointsPresent = false; });
  add("section entry points missing", Generation::PhysicalSection,
      [](FakeSmbiosSource& s) { s.entryPointsPresent = false; });
  add("section refuses the mapping", Generation::PhysicalSection,
      [](FakeSmbiosSource& s) { s.physicalMemory.clear(); });
  // All 0x1F bytes must go. Clearing just the "_SM_" letters would leave the "_DMI_" at 0x110, and
  // the scan would still succeed. Region 0 is the BIOS segment, and the table in it is left
  // intact.
  auto eraseEntryPoint = [](FakeSmbiosSource& s) { std::fill_n(s.physicalMemory[0].bytes.begin() + 0x100, 0x1F, 0); };
  add("no anchor in the BIOS segment", Generation::PhysicalSection, eraseEntryPoint);
  add("no anchor in low memory", Generation::LowMemory, eraseEntryPoint);

  for (Case& c : cases) {
    const SmSystemInformation system(c.source);
    EXPECT_FALSE(system.IsFound()) << c.name;
    // After a failed discovery there is no structure at all, unlike an absent type, which gives an
    // empty one. The OEM text below follows the same distinction and is std::nullopt instead of
    // "".
    EXPECT_FALSE(system.Structure().has_value()) << c.name;
    EXPECT_EQ(system.GetManufacturer(), std::nullopt) << c.name;
    EXPECT_EQ(CSmType11(c.source).GetOemText(), std::nullopt) << c.name;
    EXPECT_EQ(SmBiosInformation(c.source).GetRomSizeKb(), 0) << c.name;
  }
}

TEST(SmbiosDiscovery, FailedVersionQueryReadsNothingInPlace) {
  FakeSmbiosSource source = Machine(Generation::LowMemory, {EndOfTable()});
  source.version.reset();
  const SmBios smbios(source);
  // With the version unknown, no way of reaching the table can be chosen, so neither low memory
  // nor a mapping may be tried.
  EXPECT_EQ(source.lowMemoryReads, 0);
  EXPECT_EQ(source.mappings, 0);
}

TEST(SmbiosDiscovery, FirmwareTableThatAnswersNothingIsFoundButEmpty) {
  FakeSmbiosSource source = Machine(Generation::FirmwareTable, {});
  // Removes even the 8-byte blob header, which Machine writes for an empty list of structures. The
  // blob walk then returns an empty copy before reading the length field.
  source.firmwareTable.clear();
  const CSmType11 oem(source);
  EXPECT_TRUE(oem.IsFound());
  EXPECT_EQ(oem.GetOemText(), S(""));
  EXPECT_EQ(SmSystemInformation(source).GetManufacturer(), std::nullopt);
}

TEST(SmbiosDiscovery, EntryPointComesFromTheScannedSegment) {
  // 0x77 differs from Machine's default of 0x200, so the value checked below must have been read
  // from this entry point.
  FakeSmbiosSource source = Machine(Generation::PhysicalSection, {EndOfTable()}, 0x77);
  const SmBios smbios(source);
  EXPECT_TRUE(smbios.IsNt());
  EXPECT_FALSE(smbios.UsesFirmwareTable());
  EXPECT_EQ(smbios.EntryPoint().tableAddress, kTableAddress);
  EXPECT_EQ(smbios.EntryPoint().maxStructureSize, 0x77);
  EXPECT_EQ(smbios.EntryPoint().structureCount, 1);
}

// ---- Memory path: where the table lies --------------------------------------------------------

FakeSmbiosSource MachineWithTableAt(PlatformVersion version, std::uint32_t tableAddress, MemoryRegion tableRegion,
                                    std::uint16_t structureCount) {
  FakeSmbiosSource source;
  source.version = version;
  const SmbiosEntryPoint entryPoint{
      .structureCount = structureCount, .maxStructureSize = 0x100, .tableAddress = tableAddress, .tableLength = 0x100};
  // The table gets a region of its own, so a test can put it anywhere, or give it a region that
  // covers a page only in part, without touching the segment that discovery scans.
  source.physicalMemory.push_back(MemoryRegion{kBiosSegment, Image(0x10000, {{0x20, SmEntryPoint(entryPoint)}})});
  source.physicalMemory.push_back(std::move(tableRegion));
  return source;
}

TEST(SmbiosMemoryPath, TableAboveTheFirstMegabyteIsReadAtItsOwnAddressOnNt) {
  // The address is the region's base 0x7FFE0000 plus 0x1234. Its low 20 bits are 0xE1234, exactly
  // where the decoy is put, so a reader that cut the address to the first megabyte would return
  // "Decoy".
  const std::uint32_t address = 0x7FFE1234;
  const Bytes table = Join({SystemInformation(1, 2, 3, 4, {"Maker", "Model", "1.0", "SN1"}), EndOfTable()});
  FakeSmbiosSource source = MachineWithTableAt({kPlatformWin32Nt, 5}, address,
                                               MemoryRegion{0x7FFE0000, Image(0x10000, {{0x1234, table}})}, 2);
  // The same offsets within the first megabyte hold a decoy that must not be read.
  source.physicalMemory.push_back(
      MemoryRegion{0xE0000, Image(0x2000, {{0x1234, SystemInformation(1, 0, 0, 0, {"Decoy"})}})});
  EXPECT_EQ(SmSystemInformation(source).GetManufacturer(), S("Maker"));
}

TEST(SmbiosMemoryPath, FirstUnmappedPageEndsTheCopy) {
  // The formatted area and the first string end the last page that maps; the second string
  // lies on the next page, which is there but only partly, so its mapping is refused.
  const Bytes system = SystemInformation(1, 2, 3, 4, {"Maker", "Model", "1.0", "SN1"});
  // From here to the page end at 0x400000 are 0x1F = 31 bytes: 25 of formatted area and 6 for
  // "Maker" with its NUL. "Model" thus begins on the next page, of which the region holds only
  // 0x100 bytes.
  const std::uint32_t address = 0x3FFFE1;
  FakeSmbiosSource source =
      MachineWithTableAt({kPlatformWin32Nt, 5}, address, MemoryRegion{0x3FF000, Image(0x1100, {{0xFE1, system}})}, 1);
  // Memory further on maps again, but the copy has ended: nothing past the refused page is asked for.
  source.physicalMemory.push_back(MemoryRegion{0x401000, Bytes(0xE000, 0xAA)});
  const SmSystemInformation reader(source);
  ASSERT_TRUE(reader.IsFound());
  // A refused page shortens the copy but does not discard it, so what came before is still
  // readable.
  EXPECT_EQ(reader.GetManufacturer(), S("Maker"));
  EXPECT_EQ(reader.GetProductName(), std::nullopt);
  EXPECT_EQ(source.mappings, 3);  // the BIOS segment, the table's page, the refused page
}

TEST(SmbiosMemoryPath, LowMemoryReachesOnlyTheFirstMegabyte) {
  const Bytes table = Join({SystemInformation(1, 0, 0, 0, {"Maker"}), EndOfTable()});
  struct Case {
    std::uint32_t address;
    std::optional<std::string> manufacturer;
  };
  // The table is 32 + 6 = 38 bytes, so the second case starts at 0xFFFDA and ends on the last byte
  // below 0x100000. The third starts one byte past that limit. At 0xFFFFFFF0, adding the table's
  // length in 32 bits would wrap round to a low address and could pass a careless range check.
  const std::vector<Case> cases = {
      {0xE0000, S("Maker")},
      {0x100000 - static_cast<std::uint32_t>(table.size()), S("Maker")},
      {0x100000, std::nullopt},
      {0xFFFFFFF0, std::nullopt},
  };
  for (const Case& c : cases) {
    FakeSmbiosSource source = MachineWithTableAt({1, 4}, c.address, MemoryRegion{c.address, table}, 2);
    const SmSystemInformation reader(source);
    // Discovery depends on the entry point in the BIOS segment, so it succeeds even where the
    // table cannot be reached.
    EXPECT_TRUE(reader.IsFound());
    EXPECT_EQ(reader.GetManufacturer(), c.manufacturer) << std::hex << c.address;
  }
}

// ---- Walks over malformed tables ---------------------------------------------------------------

struct WalkCase {
  const char* name;
  Bytes table;
  std::optional<std::string> firstString;  // of the type 1 structure; nullopt: not found
};

std::optional<std::string> FirstStringIfFound(const SmbiosStructure& structure) {
  if (structure.Bytes().empty()) return std::nullopt;
  // A structure that is there but has no first string gives "", which keeps it apart from one that
  // was not found.
  return structure.String(1).value_or("");
}

// Must stay above the constant that is cut from it, as namespace-scope objects in one source file
// are initialised in the order of their definitions.
const Bytes kTarget = SystemInformation(1, 0, 0, 0, {"Target"});

// The target's formatted area alone: no string set, no terminator.
const Bytes kTargetFormattedArea(kTarget.begin(), kTarget.begin() + 0x19);

// A structure whose formatted length is shorter than its own header, followed by the target.
// Its bytes are chosen so that a walk taking that length for a valid one would find a double
// NUL right after it and land on the target: only refusing the length gives "not found".
Bytes TooShortThenTarget(std::uint8_t formattedLength) {
  // For lengths 1 and 2, a search from that offset finds the NULs at 2 and 3 and goes on at 4,
  // where the target starts. For length 3 it starts at the last NUL, so one more is needed: the
  // pair is then at 3 and 4, and the target at 5.
  Bytes tooShort = {2, formattedLength, 0, 0};
  if (formattedLength == 3) tooShort.push_back(0);  // the NUL pair at offset 3
  return Join({tooShort, kTarget});
}

TEST(SmbiosFirmwareBlobWalk, StopsCleanlyOnMalformedData) {
  const Bytes before = BiosInformation(0, {"Bios"});
  // In the second case, the 6 added to the length are the end structure, so the target lies just
  // outside the table. In the case with "a", "b" and "c", the search runs on into the target and
  // finds two zero fields at its offset 5. The walk then resumes at offset 7 on zeros, where a
  // formatted length of 0 ends it. Where S("") is expected, the structure fits to the last byte
  // and counts as found although it has no strings.
  const std::vector<WalkCase> cases = {
      {"well formed", FirmwareBlob(Join({before, kTarget, EndOfTable()})), S("Target")},
      {"type after the stated length",
       FirmwareBlob(Join({before, EndOfTable(), kTarget}), static_cast<std::uint32_t>(before.size() + 6)),
       std::nullopt},
      {"formatted length 0", FirmwareBlob(Join({Bytes{0, 0, 0, 0, 0, 0}, kTarget})), std::nullopt},
      {"formatted length 3", FirmwareBlob(Join({Bytes{0, 3, 0, 0, 0, 0}, kTarget})), std::nullopt},
      {"formatted length past the data", FirmwareBlob(Bytes{1, 0xFF, 0, 0, 1, 1}), std::nullopt},
      {"string set without double NUL", FirmwareBlob(Join({Bytes{0, 4, 0, 0, 'a', 0, 'b', 0, 'c'}, kTarget})),
       std::nullopt},
      {"header cut off", FirmwareBlob(Bytes{1, 0x19, 0}), std::nullopt},
      {"blob shorter than its header", Bytes{0, 2, 4, 0, 0xFF}, std::nullopt},
      {"length far past the blob", FirmwareBlob(Join({before, Bytes{1, 4}}), 0xFFFFFFFF), std::nullopt},
      {"formatted length 1 before the target", FirmwareBlob(TooShortThenTarget(1)), std::nullopt},
      {"formatted length 2 before the target", FirmwareBlob(TooShortThenTarget(2)), std::nullopt},
      {"formatted length 3 before the target", FirmwareBlob(TooShortThenTarget(3)), std::nullopt},
      {"formatted area ends exactly at the end of the data", FirmwareBlob(Join({before, kTargetFormattedArea})), S("")},
      {"bare header ends exactly at the end of the data", FirmwareBlob(Join({before, Bytes{1, 4, 0, 0}})), S("")},
  };
  for (const WalkCase& c : cases) {
    EXPECT_EQ(FirstStringIfFound(FindStructureInFirmwareBlob(c.table, 1)), c.firstString) << c.name;
  }
}

TEST(SmbiosFirmwareBlobWalk, UnterminatedLastStructureIsCutAtTheEndOfTheData) {
  Bytes target = kTarget;
  // Takes off both NULs and the final "t", which leaves 25 + 5 = 30 bytes.
  target.resize(target.size() - 3);  // "Targe", no NULs
  // The first blob states the true length and the second claims 0x10000, which the walk reduces to
  // the 30 bytes present. Both must give the same copy.
  const std::vector<Bytes> blobs = {FirmwareBlob(target), FirmwareBlob(target, 0x10000)};
  for (const Bytes& blob : blobs) {
    const SmbiosStructure found = FindStructureInFirmwareBlob(blob, 1);
    EXPECT_EQ(found.Bytes().size(), target.size());
    EXPECT_EQ(found.String(1), S("Targe"));
    EXPECT_EQ(found.String(2), std::nullopt);
  }
}

TEST(SmbiosTableWalk, StopsCleanlyOnMalformedData) {
  // A count of 10 is more than any of these tables holds, so it is the data and not the count that
  // ends each failed walk.
  const SmbiosEntryPoint entryPoint{.structureCount = 10, .maxStructureSize = 0x40};
  // The two long strings bracket the size limit: with 0x40 letters the terminator lies 0x40 bytes
  // into the string set and the walk gives up, and with 0x3F it goes on to the target.
  const std::vector<WalkCase> cases = {
      {"well formed", Join({BaseBoard({"B"}), kTarget}), S("Target")},
      {"formatted length 0", Join({Bytes{2, 0, 0, 0, 0, 0}, kTarget}), std::nullopt},
      {"formatted length 1", Join({Bytes{2, 1, 0, 0, 0, 0}, kTarget}), std::nullopt},
      {"formatted length past the image", Bytes{2, 0x20, 0, 0, 0, 0}, std::nullopt},
      {"string set without double NUL", Bytes{2, 4, 0, 0, 'a', 0, 'b'}, std::nullopt},
      {"strings as long as maxStructureSize", Join({Structure(2, {}, {std::string(0x40, 'x')}), kTarget}),
       std::nullopt},
      {"strings just below maxStructureSize", Join({Structure(2, {}, {std::string(0x3F, 'x')}), kTarget}), S("Target")},
      {"header cut off", Bytes{1, 0x19}, std::nullopt},
      {"empty table", Bytes{}, std::nullopt},
      {"formatted length 1 before the target", TooShortThenTarget(1), std::nullopt},
      {"formatted length 2 before the target", TooShortThenTarget(2), std::nullopt},
      {"formatted length 3 before the target", TooShortThenTarget(3), std::nullopt},
      {"formatted area ends exactly at the end of the image", Join({BaseBoard({"B"}), kTargetFormattedArea}), S("")},
      {"bare header ends exactly at the end of the image", Join({BaseBoard({"B"}), Bytes{1, 4, 0, 0}}), S("")},
  };
  for (const WalkCase& c : cases) {
    EXPECT_EQ(FirstStringIfFound(FindStructureInTable(c.table, 1, entryPoint)), c.firstString) << c.name;
  }
}

TEST(SmbiosTableWalk, VisitsOnlyStructureCountStructures) {
  const Bytes table = Join({BaseBoard({"B"}), Chassis(3), kTarget});
  // The target is third, so counts 0 to 2 end before it. A count of 4 claims one structure more
  // than the table has, which does no harm because the match comes first.
  for (std::uint16_t count = 0; count <= 4; ++count) {
    const SmbiosEntryPoint entryPoint{.structureCount = count, .maxStructureSize = 0x40};
    EXPECT_EQ(!FindStructureInTable(table, 1, entryPoint).Bytes().empty(), count >= 3) << count;
  }
}

TEST(SmbiosTableWalk, CopyEndsAtTheEndOfTheImage) {
  const SmbiosEntryPoint entryPoint{.structureCount = 1, .maxStructureSize = 0xFFFF};
  // The entry point allows 65535 bytes, but the copy must stop with the 33 that the target has.
  EXPECT_EQ(FindStructureInTable(kTarget, 1, entryPoint).Bytes().size(), kTarget.size());
}

// ---- One structure's fields and strings -----------------------------------------------------

TEST(SmbiosStructureStrings, NumbersAndOffsetsOutsideTheStructure) {
  // Built from the full bytes, double NUL included, as a copy from memory would be. The version
  // number 9 at offset 6 points past the two strings, and the serial number at offset 7 is 0.
  const SmbiosStructure structure(SystemInformation(1, 2, 9, 0, {"One", "Two"}));
  EXPECT_EQ(structure.String(0), std::nullopt);
  EXPECT_EQ(structure.String(1), S("One"));
  EXPECT_EQ(structure.String(2), S("Two"));
  EXPECT_EQ(structure.String(3), std::nullopt);
  EXPECT_EQ(structure.String(255), std::nullopt);
  EXPECT_EQ(structure.StringAt(6), std::nullopt);     // number 9
  EXPECT_EQ(structure.Field(0x19), 0);                // first byte of the string set
  EXPECT_EQ(structure.StringAt(0x19), std::nullopt);  // 'O' would be number 79
  EXPECT_EQ(structure.Strings(), (std::vector<std::string>{"One", "Two"}));
}

TEST(SmbiosStructureStrings, ShortStructureLendsNoFields) {
  // A type 0 structure whose formatted area ends before the ROM size: the byte there belongs
  // to the string set.
  const SmbiosStructure shortBios(Structure(0, {1, 2, 0, 0, 0}, {"Vendor"}));
  // The formatted length is 4 + 5 = 9, so offset 9 is the first one outside and holds the 'V' of
  // "Vendor".
  EXPECT_EQ(shortBios.Field(9), 0);
  EXPECT_EQ(shortBios.StringAt(4), S("Vendor"));

  FakeSmbiosSource source = Machine(Generation::FirmwareTable, {Structure(0, {1, 2, 0, 0, 0}, {"Vendor"})});
  // Taking that 'V', which is 86, for the ROM size would give (86 + 1) * 64 = 5568 KB; a missing
  // field has to come out as 0.
  EXPECT_EQ(SmBiosInformation(source).GetRomSizeKb(), 0);
  EXPECT_EQ(SmBiosInformation(source).GetVendor(), S("Vendor"));
}

TEST(SmbiosStructureStrings, EmptyStructureHasNothing) {
  // Stands for what both walks return when they find nothing, so each accessor has to cope with
  // having no bytes at all.
  const SmbiosStructure empty;
  EXPECT_EQ(empty.Type(), 0);
  EXPECT_EQ(empty.FormattedLength(), 0);
  EXPECT_TRUE(empty.Strings().empty());
  // Field(4) gives 0 here, and string number 0 means no value.
  EXPECT_EQ(empty.StringAt(4), std::nullopt);
}

}  // namespace
}  // namespace calvix::sysinfo
