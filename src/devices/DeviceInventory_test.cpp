/*
 * Tests the value readers directly and the device listing through an in-memory registry. Each
 * inventory test builds a FakeRegistry by chaining Key calls, usually fills device keys from
 * MakerDevice, and runs the real listing code over it through the DeviceRegistry interface. Value
 * data is stored as raw bytes with its terminators, so the cases can cover missing terminators,
 * inner zeros and sizes at the buffer limit. Most table-driven tests print the row's "what" text
 * on failure to show which case broke.
 */
#include "devices/DeviceInventory.h"

#include <gtest/gtest.h>

#include <utility>

#include "devices/DeviceValues.h"

namespace calvix::devices {
namespace {

using namespace std::string_literals;

// The paths are spelled out again because the tables under test sit in an unnamed namespace; a
// changed table entry therefore shows up as a failing test.
constexpr const char* kNtRoot = "SYSTEM\\CurrentControlSet\\Control\\Class";
constexpr const char* kWin95Root = "SYSTEM\\CurrentControlSet\\Services\\Class";
constexpr const char* kPnpPrinters =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4658EE7E-F050-11D1-B6BD-00C04FA372A7}";
constexpr const char* kDot4 = "SYSTEM\\CurrentControlSet\\Control\\Class\\{48721B56-6795-11D2-B1A8-0080C72E74A2}";
constexpr const char* kPrinter = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E979-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kImage = "SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
constexpr const char* kWin95Printer = "SYSTEM\\CurrentControlSet\\Services\\Class\\Printer";
constexpr const char* kWin95Imaging = "SYSTEM\\CurrentControlSet\\Services\\Class\\Imaging";

// Adds the one terminator a stored string carries, so "Orvane" becomes 7 bytes. Cases that need a
// missing terminator build the RegistryValue by hand.
RegistryValue Sz(std::string text) { return {kValueTypeString, text + '\0'}; }
RegistryValue ExpandSz(std::string text) { return {kValueTypeExpandString, text + '\0'}; }
// Adds nothing: the caller writes every zero, including the final one that ends the list, so
// malformed lists can be expressed too.
RegistryValue MultiSz(std::string list) { return {kValueTypeMultiString, list}; }

using Values = std::vector<std::pair<std::string, RegistryValue>>;

// Keys in the order they were added; a key's subkeys enumerate in that order too.
class FakeRegistry final : public DeviceRegistry {
 public:
  // Adds just this one key. Parents are not created, so a test must add the root and the class key
  // itself or the code under test will not be able to open them.
  FakeRegistry& Key(const std::string& path, Values values = {}) {
    keys_.push_back({path, std::move(values)});
    return *this;
  }

  // Matches the whole path, case included, and the first key added wins if a path is repeated. The
  // returned key refers into keys_, so it must not be used after the registry is gone or after
  // another Key call, which may reallocate the vector.
  std::unique_ptr<DeviceRegistryKey> Open(const std::string& path) override {
    for (const auto& [keyPath, values] : keys_)
      if (keyPath == path) return std::make_unique<OpenKey>(*this, path, values);
    return nullptr;
  }

 private:
  class OpenKey final : public DeviceRegistryKey {
   public:
    OpenKey(const FakeRegistry& registry, std::string path, const Values& values)
        : registry_(registry), prefix_(std::move(path) + "\\"), values_(values) {}
    std::vector<std::string> SubkeyNames() override {
      std::vector<std::string> names;
      for (const auto& [keyPath, unused] : registry_.keys_) {
        // rfind with position 0 can only match at the start, which makes this a "starts with"
        // test.
        if (keyPath.rfind(prefix_, 0) != 0) continue;
        const std::string rest = keyPath.substr(prefix_.size());
        // A further backslash means a deeper descendant. Below the printer class "0003" is
        // reported, while "0003\Sub" would not be.
        if (rest.find('\\') == std::string::npos) names.push_back(rest);
      }
      return names;
    }
    std::optional<RegistryValue> Value(const char* name) override {
      for (const auto& [valueName, value] : values_)
        if (valueName == name) {
          // Only data larger than the buffer is dropped here. Data of exactly 256 bytes is passed
          // on, so rejecting it is left to the value readers.
          if (value.data.size() > kDeviceValueBufferSize) return std::nullopt;  // as the real read: no fit
          return value;
        }
      return std::nullopt;
    }

   private:
    const FakeRegistry& registry_;
    std::string prefix_;
    const Values& values_;
  };

  // A vector rather than a map, because the order tests depend on enumeration following insertion
  // and not sorting.
  std::vector<std::pair<std::string, Values>> keys_;
};

// ProviderName must stay the first entry, since ListsOnlyTheMakersExactProviderName erases the
// first one to put its own in place. The s suffix on the multi-string keeps its inner zeros; a
// plain literal would be cut at the first one.
Values MakerDevice(const std::string& name) {
  return {{"ProviderName", Sz("Orvane")},
          {"FriendlyName", Sz(name)},
          {"DriverVersion", Sz("6.1.2.3")},
          {"CoInstallers32", MultiSz("orvco.dll,CoInstallerEntry\0second\0\0"s)},
          {"InfPath", Sz("oem7.inf")},
          {"DriverDate", Sz("3-14-2024")},
          {"DriverDesc", Sz("Orvane Photo 3000")},
          {"MatchingDeviceId", Sz("USBPRINT\\OrvanePhoto3000")}};
}

// Uses EXPECT because the ASSERT macros return without a value and so cannot be used in a function
// with a result. After a failure the caller goes on with an empty list.
std::vector<DeviceRecord> List(FakeRegistry& registry) {
  std::optional<std::vector<DeviceRecord>> devices = ListMakerDevices(registry);
  EXPECT_TRUE(devices.has_value());
  return devices.value_or(std::vector<DeviceRecord>{});
}

// Separates three outcomes: no value, an empty string, and text. Zero bytes of data read as empty,
// but text without a terminator is refused, and anything after the first zero is ignored.
TEST(DeviceValues, StringReads) {
  const std::string longest(kDeviceValueBufferSize - 1, 'x');  // 255 bytes with the terminator
  struct Case {
    const char* what;
    std::optional<RegistryValue> value;
    std::optional<std::string> expected;
  } cases[] = {
      {"missing", std::nullopt, std::nullopt},
      {"plain", Sz("Orvane"), "Orvane"},
      {"expandable, left unexpanded", ExpandSz("%SystemRoot%\\orv.dll"), "%SystemRoot%\\orv.dll"},
      {"no data", RegistryValue{kValueTypeString, ""}, ""},
      {"only a terminator", Sz(""), ""},
      {"no terminator", RegistryValue{kValueTypeString, "Orvane"}, std::nullopt},
      {"text after an inner zero", RegistryValue{kValueTypeString, "Orv\0ane\0"s}, "Orv"},
      {"255 bytes with its terminator", Sz(longest.substr(1)), longest.substr(1)},
      {"256 bytes with its terminator", Sz(longest), std::nullopt},
      {"multi-string", MultiSz("a\0\0"s), std::nullopt},
      {"number", RegistryValue{4, "\1\0\0\0"s}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(StringFromValue(c.value), c.expected) << c.what;
}

TEST(DeviceValues, MultiStringReads) {
  // 254 characters, so the two closing zeros make 256 bytes, one more than is accepted. Dropping
  // one character gives 253 + 2 = 255 bytes, which still reads.
  const std::string full(kDeviceValueBufferSize - 2, 'x');
  struct Case {
    const char* what;
    std::optional<RegistryValue> value;
    std::optional<std::string> expected;
  } cases[] = {
      {"missing", std::nullopt, std::nullopt},
      {"two strings", MultiSz("orvco.dll,Entry\0second\0\0"s), "orvco.dll,Entry"},
      {"one string", MultiSz("orvco.dll\0\0"s), "orvco.dll"},
      {"empty list", MultiSz("\0"s), ""},
      {"no data", MultiSz(""), std::nullopt},
      {"single terminator", MultiSz("orvco.dll\0"s), std::nullopt},
      {"no terminator", MultiSz("orvco.dll"), std::nullopt},
      {"255 bytes", MultiSz(full.substr(1) + "\0\0"s), full.substr(1)},
      {"256 bytes", MultiSz(full + "\0\0"s), std::nullopt},
      {"plain string", Sz("orvco.dll"), std::nullopt},
  };
  // The list needs both closing zeros once it holds a string, so "orvco.dll" with a single zero is
  // refused, while a lone zero is a valid empty list.
  for (const Case& c : cases) EXPECT_EQ(FirstStringFromMultiValue(c.value), c.expected) << c.what;
}

TEST(DeviceInventory, ChoosesTheFamilyWhoseRootOpens) {
  FakeRegistry neither;
  EXPECT_FALSE(ChooseClassKeys(neither).has_value());

  FakeRegistry nt;
  // Only the root exists, so the five entries below must come from the table; choosing does not
  // check whether the class keys themselves can be opened.
  nt.Key(kNtRoot);
  const auto ntKeys = ChooseClassKeys(nt);
  // ASSERT stops the test here, since the lines below dereference the optional.
  ASSERT_TRUE(ntKeys.has_value());
  ASSERT_EQ(ntKeys->size(), 5u);
  EXPECT_EQ(ntKeys->front().keyPath, kPnpPrinters);
  EXPECT_EQ(ntKeys->back().keyPath, kImage);
  const bool printerFlags[] = {true, false, true, true, false};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ((*ntKeys)[i].printerClass, printerFlags[i]) << i;

  FakeRegistry win95;
  win95.Key(kWin95Root);
  const auto win95Keys = ChooseClassKeys(win95);
  ASSERT_TRUE(win95Keys.has_value());
  ASSERT_EQ(win95Keys->size(), 3u);
  EXPECT_EQ(win95Keys->back().keyPath, kWin95Printer);
  EXPECT_TRUE(win95Keys->back().printerClass);

  FakeRegistry both;
  // The Windows 95 root is added first to show that preference, not insertion order, decides. The
  // sizes tell the families apart: 5 entries for NT, 3 for Windows 95.
  both.Key(kWin95Root).Key(kNtRoot);
  EXPECT_EQ(ChooseClassKeys(both)->size(), 5u);
}

// The class keys are added in the reverse of table order, yet "pnp" must come out first and
// "scanner" last. Within the printer class 0003 is added before 0001 and must stay ahead, which
// shows that subkeys are not sorted. The Windows 95 printer must be absent because the NT root
// opens.
TEST(DeviceInventory, GroupsDevicesByClassKeyInTableOrder) {
  FakeRegistry registry;
  // clang-format off
  registry.Key(kNtRoot)
      .Key(kImage).Key(kImage + "\\0000"s, MakerDevice("scanner"))
      .Key(kPrinter).Key(kPrinter + "\\0003"s, MakerDevice("printer b")).Key(kPrinter + "\\0001"s, MakerDevice("printer a"))
      .Key(kDot4).Key(kDot4 + "\\0000"s, MakerDevice("dot4"))
      .Key(kPnpPrinters).Key(kPnpPrinters + "\\0000"s, MakerDevice("pnp"))
      .Key(kWin95Root).Key(kWin95Printer).Key(kWin95Printer + "\\0000"s, MakerDevice("windows 95 printer"));
  // clang-format on
  std::vector<std::string> names;
  for (const DeviceRecord& device : List(registry)) names.push_back(device.friendlyName);
  EXPECT_EQ(names, (std::vector<std::string>{"pnp", "dot4", "printer b", "printer a", "scanner"}));
}

TEST(DeviceInventory, ListsOnlyTheMakersExactProviderName) {
  // Would read as "Orvane" if its 256 bytes (with the terminator) fitted.
  const std::string longName = "Orvane\0"s + std::string(kDeviceValueBufferSize - 8, 'x');
  struct Case {
    const char* what;
    std::optional<RegistryValue> provider;
    bool listed;
  } cases[] = {
      {"exact", Sz("Orvane"), true},
      {"expandable", ExpandSz("Orvane"), true},
      {"lower case", Sz("orvane"), false},
      {"upper case", Sz("ORVANE"), false},
      {"trailing space", Sz("Orvane "), false},
      {"longer name", Sz("Orvane Inc."), false},
      {"missing", std::nullopt, false},
      {"number", RegistryValue{4, "\1\0\0\0"s}, false},
      {"256 bytes", Sz(longName), false},
  };
  for (const Case& c : cases) {
    Values values = MakerDevice("device");
    // Removes MakerDevice's own ProviderName, which is its first entry. Otherwise the fake would
    // find that one before the case's value, and the "missing" row would not be missing.
    values.erase(values.begin());
    if (c.provider) values.push_back({"ProviderName", *c.provider});
    // A fresh registry for each row keeps devices of earlier rows out of the count.
    FakeRegistry registry;
    registry.Key(kNtRoot).Key(kPrinter).Key(kPrinter + "\\0000"s, values);
    EXPECT_EQ(List(registry).size(), c.listed ? 1u : 0u) << c.what;
  }
}

TEST(DeviceInventory, ReadsTheEightFacts) {
  FakeRegistry registry;
  // clang-format off
  registry.Key(kNtRoot)
      .Key(kPrinter).Key(kPrinter + "\\0002"s, MakerDevice("Orvane Photo"))
      .Key(kImage).Key(kImage + "\\0002"s, MakerDevice("Orvane Photo"));
  // clang-format on
  const std::vector<DeviceRecord> devices = List(registry);
  ASSERT_EQ(devices.size(), 2u);
  // The printer comes first because its class stands before the image class in the table.
  const DeviceRecord& printer = devices[0];
  EXPECT_EQ(printer.friendlyName, "Orvane Photo");
  EXPECT_EQ(printer.driverVersion, "6.1.2.3");
  // Taken from "orvco.dll,CoInstallerEntry", the first string of the list, cut at the comma; the
  // InfPath value "oem7.inf" is present but not reached.
  EXPECT_EQ(printer.driverFileName, "orvco.dll");
  EXPECT_EQ(printer.driverDate, "3-14-2024");
  EXPECT_EQ(printer.driverDescription, "Orvane Photo 3000");
  EXPECT_EQ(printer.classKey, kPrinter + "\\0002"s);
  EXPECT_EQ(printer.matchingDeviceId, "USBPRINT\\OrvanePhoto3000");
  // No registry value holds this: it is the name of the device's subkey.
  EXPECT_EQ(printer.serialNumber, "0002");
  // The same data under the image class: only the class key and the serial number differ.
  const DeviceRecord& scanner = devices[1];
  EXPECT_EQ(scanner.classKey, kImage + "\\0002"s);
  EXPECT_EQ(scanner.serialNumber, "NULL");
  EXPECT_EQ(scanner.friendlyName, printer.friendlyName);
  EXPECT_EQ(scanner.driverFileName, printer.driverFileName);
  EXPECT_EQ(scanner.matchingDeviceId, printer.matchingDeviceId);
}

// The provider is readable, so the device is listed, and each other fact then fails or succeeds on
// its own. One bad value must not drop the record or spoil its neighbours.
TEST(DeviceInventory, UnreadableFactsAreNull) {
  FakeRegistry registry;
  // clang-format off
  registry.Key(kNtRoot).Key(kPrinter).Key(kPrinter + "\\0000"s,
                                           {{"ProviderName", Sz("Orvane")},
                                            {"DriverVersion", RegistryValue{kValueTypeString, "1.0"}},
                                            {"DriverDate", RegistryValue{4, "\1\0\0\0"s}},
                                            {"DriverDesc", Sz(std::string(kDeviceValueBufferSize - 1, 'd'))},
                                            {"MatchingDeviceId", Sz("")}});
  // clang-format on
  const std::vector<DeviceRecord> devices = List(registry);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].friendlyName, "NULL");       // missing
  EXPECT_EQ(devices[0].driverVersion, "NULL");      // no terminator
  EXPECT_EQ(devices[0].driverFileName, "NULL");     // none of the four values
  EXPECT_EQ(devices[0].driverDate, "NULL");         // not a string
  EXPECT_EQ(devices[0].driverDescription, "NULL");  // 256 bytes
  EXPECT_EQ(devices[0].matchingDeviceId, "");       // present but empty
}

// Each row gives only the values that matter to the fallback order. A list with a single closing
// zero fails both CoInstallers32 reads, so the property pages are used. The comma cut does not
// apply to InfPath, and a leading comma yields an empty name that still ends the search.
TEST(DeviceInventory, DriverFileNameComesFromTheFirstReadableValue) {
  struct Case {
    const char* what;
    Values values;
    const char* expected;
  } cases[] = {
      {"co-installer list first",
       {{"CoInstallers32", MultiSz("orvco.dll,Entry\0\0"s)},
        {"EnumPropPages32", Sz("pages.dll,Fn")},
        {"InfPath", Sz("oem1.inf")}},
       "orvco.dll"},
      {"co-installer as a string",
       {{"CoInstallers32", Sz("orvco2.dll,Entry")}, {"InfPath", Sz("oem1.inf")}},
       "orvco2.dll"},
      {"property pages", {{"EnumPropPages32", Sz("pages.dll,Fn")}, {"InfPath", Sz("oem1.inf")}}, "pages.dll"},
      {"unreadable co-installer falls through",
       {{"CoInstallers32", MultiSz("orvco.dll\0"s)}, {"EnumPropPages32", Sz("pages.dll,Fn")}},
       "pages.dll"},
      {"only the INF path, kept whole", {{"InfPath", Sz("oem1,2.inf")}}, "oem1,2.inf"},
      {"co-installer without a comma", {{"CoInstallers32", MultiSz("orvco.dll\0\0"s)}}, "orvco.dll"},
      {"property pages without a comma", {{"EnumPropPages32", Sz("pages.dll")}}, "pages.dll"},
      {"leading comma", {{"CoInstallers32", Sz(",Entry")}, {"InfPath", Sz("oem1.inf")}}, ""},
      {"none", {}, "NULL"},
  };
  for (Case& c : cases) {
    // Without the provider the device would not be listed at all. Its place at the end does not
    // matter, because values are looked up by name.
    c.values.push_back({"ProviderName", Sz("Orvane")});
    FakeRegistry registry;
    registry.Key(kNtRoot).Key(kImage).Key(kImage + "\\0000"s, c.values);
    const std::vector<DeviceRecord> devices = List(registry);
    // Guards the devices[0] access below; a failure ends the whole test, so later rows are not
    // run.
    ASSERT_EQ(devices.size(), 1u) << c.what;
    EXPECT_EQ(devices[0].driverFileName, c.expected) << c.what;
  }
}

// The printer is added first but the camera is expected first, since Imaging precedes Printer in
// the table. The 1394 class key is not added, so the listing must also pass over a class key that
// cannot be opened.
TEST(DeviceInventory, Windows95FamilyKeepsSerialsOfPrinterClassOnly) {
  FakeRegistry registry;
  // clang-format off
  registry.Key(kWin95Root)
      .Key(kWin95Printer).Key(kWin95Printer + "\\0000"s, MakerDevice("printer"))
      .Key(kWin95Imaging).Key(kWin95Imaging + "\\0001"s, MakerDevice("camera"));
  // clang-format on
  const std::vector<DeviceRecord> devices = List(registry);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].friendlyName, "camera");
  EXPECT_EQ(devices[0].serialNumber, "NULL");
  EXPECT_EQ(devices[1].classKey, kWin95Printer + "\\0000"s);
  EXPECT_EQ(devices[1].serialNumber, "0000");
}

TEST(DeviceInventory, NoRootMeansNoList) {
  FakeRegistry registry;
  // The class key and a matching device exist, but without a root no family is chosen and they are
  // not reached.
  registry.Key(kPrinter).Key(kPrinter + "\\0000"s, MakerDevice("orphan"));
  EXPECT_FALSE(ListMakerDevices(registry).has_value());

  FakeRegistry empty;
  // With the root alone the family is chosen and all its class keys fail to open, so the result is
  // an empty list and not a missing one.
  empty.Key(kNtRoot);
  const auto none = ListMakerDevices(empty);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace calvix::devices
