// The device inventory against the prefix's own registry: fixture devices are written under
// the device-class keys and removed again; absent roots are shown by redirecting the
// local-machine root of this process to a scratch key.
#include "testkit/ComTestKit.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/Handles.h"

namespace calvix::test {
namespace {

using namespace std::string_literals;

// The NT family of device classes; its printer, imaging and plug-and-play printer classes follow,
// then the Windows 95 family, which is listed only when this root is missing.
const std::string kNtRoot = "SYSTEM\\CurrentControlSet\\Control\\Class";
const std::string kPrinterClass = kNtRoot + "\\{4D36E979-E325-11CE-BFC1-08002BE10318}";
const std::string kImageClass = kNtRoot + "\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
const std::string kPnpPrinterClass = kNtRoot + "\\{4658EE7E-F050-11D1-B6BD-00C04FA372A7}";
const std::string kWin95Root = "SYSTEM\\CurrentControlSet\\Services\\Class";
const std::string kWin95Printer = kWin95Root + "\\Printer";
const char* const kScratch = "Software\\CalvixDeviceInventoryTest";

struct Value {
  const char* name;
  DWORD type;
  std::string data;  // the exact bytes stored
};

// The zero is added by hand because the fixture stores exactly data.size() bytes, and a
// std::string does not count its own terminator: "Orvane" is stored as 7 bytes.
Value Sz(const char* name, const std::string& text) { return {name, REG_SZ, text + '\0'}; }
Value ExpandSz(const char* name, const std::string& text) { return {name, REG_EXPAND_SZ, text + '\0'}; }
// Adds no zeros, so the caller's list must carry both the separators and the final pair.
Value MultiSz(const char* name, const std::string& list) { return {name, REG_MULTI_SZ, list}; }

// A complete device that the inventory lists. Tests change one or two values of it with With and
// Without, and ExpectedMakerDevice holds the facts it should yield, so the two must change
// together. The s suffix on the CoInstallers32 literal keeps the text behind its first embedded
// zero.
std::vector<Value> MakerDevice(const std::string& friendlyName) {
  return {Sz("ProviderName", "Orvane"),
          Sz("FriendlyName", friendlyName),
          Sz("DriverVersion", "6.1.7600.16385"),
          MultiSz("CoInstallers32", "orvcoin.dll,OrvCoInstaller\0orvextra.dll,Other\0\0"s),
          Sz("InfPath", "oem12.inf"),
          Sz("DriverDate", "6-21-2006"),
          Sz("DriverDesc", "Orvane PhotoJet 3000"),
          Sz("MatchingDeviceId", "usbprint\\orvanephotojet3000")};
}

std::vector<Value> Without(std::vector<Value> values, const char* name) {
  std::erase_if(values, [&](const Value& v) { return std::string(v.name) == name; });
  return values;
}

// Drops the old value of that name first, so a name occurs once and the replacement cannot be
// overwritten by a later write.
std::vector<Value> With(std::vector<Value> values, Value replacement) {
  values = Without(std::move(values), replacement.name);
  values.push_back(std::move(replacement));
  return values;
}

// Device keys written below a root for one test and removed with everything below them,
// together with any key the test had to create on the way.
class RegistryFixture {
 public:
  // view: 0 for the process's own, KEY_WOW64_64KEY for the 64-bit view that 64-bit installers
  // write on a 64-bit system (a 32-bit system ignores the flag).
  explicit RegistryFixture(HKEY root, REGSAM view = 0) : root_(root), view_(view) {}
  ~RegistryFixture() {
    // Goes backwards, so keys created later are removed before those created earlier.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
      UniqueHkey parent;
      const size_t split = it->find_last_of('\\');
      // The parent is opened with the fixture's view because RegDeleteTreeA takes no view flag of
      // its own; a parent that is already gone is passed over.
      if (::RegOpenKeyExA(root_, it->substr(0, split).c_str(), 0, KEY_ALL_ACCESS | view_, parent.Put()) ==
          ERROR_SUCCESS)
        ::RegDeleteTreeA(parent.Get(), it->substr(split + 1).c_str());
    }
  }
  RegistryFixture(const RegistryFixture&) = delete;
  RegistryFixture& operator=(const RegistryFixture&) = delete;

  // Values are added to whatever the key already holds. A failed assertion leaves only this
  // method, so the calling test runs on with the failure recorded.
  void Device(const std::string& path, const std::vector<Value>& values) {
    CreateKey(path);
    UniqueHkey key;
    ASSERT_EQ(::RegOpenKeyExA(root_, path.c_str(), 0, KEY_SET_VALUE | view_, key.Put()), ERROR_SUCCESS) << path;
    for (const Value& v : values)
      ASSERT_EQ(::RegSetValueExA(key.Get(), v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                                 static_cast<DWORD>(v.data.size())),
                ERROR_SUCCESS)
          << v.name;
  }

  // Creates the key and remembers the topmost part of its path that did not exist yet.
  void CreateKey(const std::string& path) {
    std::string missing;
    // Tests ever longer prefixes: for A\B\C these are A, A\B and, once find returns npos, the
    // whole path. The first one that does not exist is kept, since deleting it also removes all
    // that is created below it.
    for (size_t end = 0; end != std::string::npos;) {
      end = path.find('\\', end + 1);
      const std::string prefix = path.substr(0, end);
      if (!RegistryKeyExists(root_, prefix)) {
        missing = prefix;
        break;
      }
    }
    UniqueHkey key;
    ASSERT_EQ(::RegCreateKeyExA(root_, path.c_str(), 0, nullptr, 0, KEY_WRITE | view_, nullptr, key.Put(), nullptr),
              ERROR_SUCCESS)
        << path;
    // A key that existed beforehand is not remembered, so the destructor leaves it in place. With
    // the printer class present, only its new CalvixDev01 subkey is recorded.
    if (!missing.empty()) created_.push_back(missing);
  }

 private:
  HKEY root_;
  REGSAM view_;
  std::vector<std::string> created_;
};

// For the lifetime of the object this process sees a scratch key as HKEY_LOCAL_MACHINE.
class LocalMachineRedirect {
 public:
  // Starts by deleting what an earlier run may have left, so the redirected root is empty. Fixture
  // keys for the scratch root must therefore be written after this object is made.
  LocalMachineRedirect() {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kScratch);
    EXPECT_EQ(
        ::RegCreateKeyExA(HKEY_CURRENT_USER, kScratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, scratch_.Put(), nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(::RegOverridePredefKey(HKEY_LOCAL_MACHINE, scratch_.Get()), ERROR_SUCCESS);
  }
  // The override is lifted first, so that HKEY_LOCAL_MACHINE no longer leads to the scratch key
  // when that key is deleted.
  ~LocalMachineRedirect() {
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    // Closed before the delete, as a registry key with an open handle is only marked for deletion.
    scratch_.Reset();
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kScratch);
  }
  LocalMachineRedirect(const LocalMachineRedirect&) = delete;
  LocalMachineRedirect& operator=(const LocalMachineRedirect&) = delete;

 private:
  UniqueHkey scratch_;
};

struct DeviceFacts {
  std::wstring friendlyName, driverVersion, driverFileName, driverDate, driverDescription, classKey, matchingDeviceId,
      serialNumber;
  // Lets a test compare all eight facts at once; the stream operator below makes a mismatch
  // readable.
  bool operator==(const DeviceFacts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DeviceFacts& f) {
  // Cuts each character down to a char, which is enough for the ASCII text of the fixtures.
  auto narrow = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
  return out << "{" << narrow(f.friendlyName) << " | " << narrow(f.driverVersion) << " | " << narrow(f.driverFileName)
             << " | " << narrow(f.driverDate) << " | " << narrow(f.driverDescription) << " | " << narrow(f.classKey)
             << " | " << narrow(f.matchingDeviceId) << " | " << narrow(f.serialNumber) << "}";
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Reads through IDispatch by name, as a script would. It uses EXPECT because a function that
// returns a value cannot use ASSERT; a property of another type gives an empty text after the
// failure is recorded.
std::wstring Property(IDispatch* device, const wchar_t* name) {
  CallResult result = Call(device, name, {}, DISPATCH_PROPERTYGET);
  EXPECT_EQ(result.hr, S_OK) << "reading " << std::string(name, name + wcslen(name));
  EXPECT_EQ(result.value.Type(), VT_BSTR);
  return result.value.Type() == VT_BSTR ? ToText(*result.value.Get()) : L"";
}

// The order must match the fields of DeviceFacts, which are filled by position.
DeviceFacts FactsOf(IDispatch* device) {
  return {Property(device, L"DeviceNameFriendly"), Property(device, L"DriverVersion"),
          Property(device, L"DriverFileName"),     Property(device, L"DriverDate"),
          Property(device, L"DriverDescription"),  Property(device, L"ClassKey"),
          Property(device, L"MatchingDeviceId"),   Property(device, L"SerialNumber")};
}

// The facts that MakerDevice should produce. The file name is the first CoInstallers32 string,
// "orvcoin.dll,OrvCoInstaller", cut at its comma; InfPath is present but loses to it. Class key
// and serial are parameters because they depend on where the device was written.
DeviceFacts ExpectedMakerDevice(const std::string& friendlyName, const std::string& classKey,
                                const std::string& serialNumber) {
  return {Wide(friendlyName),
          L"6.1.7600.16385",
          L"orvcoin.dll",
          L"6-21-2006",
          L"Orvane PhotoJet 3000",
          Wide(classKey),
          L"usbprint\\orvanephotojet3000",
          Wide(serialNumber)};
}

// Fixture devices that an interrupted run left behind would be listed by the next one.
void RemoveLeftoverFixtures() {
  const std::string classKeys[] = {kPnpPrinterClass,
                                   kNtRoot + "\\{48721B56-6795-11D2-B1A8-0080C72E74A2}",
                                   kNtRoot + "\\{49CE6AC8-6F86-11D2-B1E5-0080C72E74A2}",
                                   kPrinterClass,
                                   kImageClass,
                                   kWin95Root + "\\1394",
                                   kWin95Root + "\\Imaging",
                                   kWin95Printer};
  for (const std::string& classKey : classKeys) {
    // Names are gathered first and deleted after the walk, because deleting during an enumeration
    // by index would shift the remaining subkeys and skip some.
    std::vector<std::string> leftovers;
    UniqueHkey key;
    // A class key that is absent or cannot be opened has nothing to list, so the next one is
    // tried.
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, classKey.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) continue;
    char name[256];
    // The size is reset on each step because the call replaces it with the name's length. Only
    // subkeys whose names begin with "Calvix" are collected, so a new fixture device needs that
    // prefix to be cleaned up after an interrupted run.
    for (DWORD i = 0, size = sizeof name;
         ::RegEnumKeyExA(key.Get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = sizeof name)
      if (std::string(name, size).rfind("Calvix", 0) == 0) leftovers.push_back(classKey + "\\" + name);
    for (const std::string& leftover : leftovers) ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, leftover.c_str());
  }
}

class DeviceInventoryTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    // Runs before the test writes its own devices, which carry the same prefix and would be
    // deleted too.
    RemoveLeftoverFixtures();
    inventory_ = CreateByProgId(L"Vandrel.OrvDeviceUtil");
    ASSERT_TRUE(inventory_);
  }
  void TearDown() override {
    // Released before the base fixture is torn down, so the object does not outlive what the base
    // set up.
    inventory_.Reset();
    ComTest::TearDown();
  }

  // GetDevices through IDispatch, as a script calls it; the array's elements as objects.
  std::vector<DeviceFacts> ListDevices() {
    // Uses EXPECT throughout, so a failed call is recorded and the test goes on with the devices
    // that could be read.
    CallResult result = Call(inventory_.Get(), L"GetDevices");
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_EQ(result.value.Type(), VT_ARRAY | VT_VARIANT);
    std::vector<DeviceFacts> devices;
    for (const Variant& element : ArrayElements(*result.value.Get())) {
      EXPECT_EQ(element.Type(), VT_DISPATCH);
      if (element.Type() == VT_DISPATCH) devices.push_back(FactsOf(V_DISPATCH(element.Get())));
    }
    return devices;
  }

  // The typed interface, for calls that pass a result pointer straight to the method instead of
  // going through Invoke.
  ComPtr<IOrvDeviceUtil> Dual() {
    ComPtr<IOrvDeviceUtil> dual;
    EXPECT_EQ(inventory_.As(dual), S_OK);
    return dual;
  }

  ComPtr<IDispatch> inventory_;
  // Writes to the real local-machine root, so the tests need write access there. As a member it is
  // destroyed after TearDown, which removes each test's devices before the next test starts.
  RegistryFixture machine_{HKEY_LOCAL_MACHINE};
};

TEST_F(DeviceInventoryTest, NoMakerDeviceGivesAnArrayWithoutElements) {
  // Only the provider differs from a listed device, so nothing else can be the reason it is left
  // out.
  machine_.Device(kPrinterClass + "\\CalvixOther", With(MakerDevice("Someone else's"), Sz("ProviderName", "Contoso")));
  EXPECT_TRUE(ListDevices().empty());
}

TEST_F(DeviceInventoryTest, SameDeviceUnderPrinterAndImageClassDiffersInClassKeyAndSerial) {
  // The image device is written first but expected second, which shows that class order decides
  // and not the order of creation.
  machine_.Device(kImageClass + "\\CalvixDev01", MakerDevice("Orvane PhotoJet"));
  machine_.Device(kPrinterClass + "\\CalvixDev01", MakerDevice("Orvane PhotoJet"));
  const std::vector<DeviceFacts> devices = ListDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0], ExpectedMakerDevice("Orvane PhotoJet", kPrinterClass + "\\CalvixDev01", "CalvixDev01"));
  // The same subkey name serves as the serial number under the printer class, while under the
  // image class the fact reads "NULL".
  EXPECT_EQ(devices[1], ExpectedMakerDevice("Orvane PhotoJet", kImageClass + "\\CalvixDev01", "NULL"));
}

// The device-class keys are not kept apart for 32-bit programs: a device that a 64-bit or a 32-bit
// installer wrote is found by the 32-bit and by the 64-bit server alike (on a 32-bit system the
// view flag changes nothing).
TEST_F(DeviceInventoryTest, DevicesWrittenInEitherViewAreFound) {
  for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    RegistryFixture written(HKEY_LOCAL_MACHINE, view);
    written.Device(kPrinterClass + "\\CalvixDevView", MakerDevice("Orvane in a view"));
    const std::vector<DeviceFacts> devices = ListDevices();
    ASSERT_EQ(devices.size(), 1u) << "view " << std::hex << view;
    EXPECT_EQ(devices[0], ExpectedMakerDevice("Orvane in a view", kPrinterClass + "\\CalvixDevView", "CalvixDevView"));
  }
}

TEST_F(DeviceInventoryTest, ListsByClassKeyOrderThenSubkeyOrder) {
  // Written in nearly the reverse of the expected order, so a list in order of creation would
  // fail.
  machine_.Device(kImageClass + "\\CalvixDev01", MakerDevice("scanner"));
  machine_.Device(kPrinterClass + "\\CalvixDev02", MakerDevice("printer two"));
  machine_.Device(kPrinterClass + "\\CalvixDev01", MakerDevice("printer one"));
  machine_.Device(kPnpPrinterClass + "\\CalvixDev01", MakerDevice("pnp printer"));
  std::vector<std::wstring> names;
  for (const DeviceFacts& device : ListDevices()) names.push_back(device.friendlyName);
  // Wine enumerates subkeys in name order.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"pnp printer", L"printer one", L"printer two", L"scanner"}));
}

TEST_F(DeviceInventoryTest, ProviderMustMatchExactly) {
  // Would read as "Orvane" if its 256 bytes (with the terminator) fitted.
  const std::string tooLong = "Orvane\0"s + std::string(248, 'x');
  // Two differ in case, one has a trailing space, one is too long and one has the right text under
  // the wrong type. The long one is 7 + 248 = 255 bytes, and the terminator from Sz makes it 256,
  // which fills the buffer and so counts as not fitting.
  const Value providers[] = {Sz("ProviderName", "orvane"), Sz("ProviderName", "ORVANE"), Sz("ProviderName", "Orvane "),
                             Sz("ProviderName", tooLong), MultiSz("ProviderName", "Orvane\0\0"s)};
  // Gives every provider its own key, CalvixNot0 to CalvixNot4; under a shared key each write
  // would replace the one before.
  int n = 0;
  for (const Value& provider : providers)
    machine_.Device(kPrinterClass + "\\CalvixNot" + std::to_string(n++), With(MakerDevice("not listed"), provider));
  machine_.Device(kPrinterClass + "\\CalvixNoProvider", Without(MakerDevice("not listed"), "ProviderName"));
  // The one device that should remain, so the test cannot pass merely because nothing is listed.
  machine_.Device(kPrinterClass + "\\CalvixYes", MakerDevice("listed"));
  const std::vector<DeviceFacts> devices = ListDevices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].friendlyName, L"listed");
}

TEST_F(DeviceInventoryTest, UnreadableFactsReadNull) {
  const std::string longest(255, 'n');  // 256 bytes with the terminator
  // Covers three ways to be unreadable: FriendlyName is absent, DriverDesc fills all 256 bytes and
  // DriverDate has a type that is not a string. DriverVersion marks the other side of the limit:
  // 254 characters and the zero make 255 bytes.
  machine_.Device(kPrinterClass + "\\CalvixDev01",
                  With(With(With(Without(MakerDevice(""), "FriendlyName"), Sz("DriverDesc", longest)),
                            Value{"DriverDate", REG_DWORD, "\x01\x02\x03\x04"}),
                       Sz("DriverVersion", longest.substr(1))));
  const std::vector<DeviceFacts> devices = ListDevices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].friendlyName, L"NULL");
  EXPECT_EQ(devices[0].driverDescription, L"NULL");
  EXPECT_EQ(devices[0].driverDate, L"NULL");
  EXPECT_EQ(devices[0].driverVersion, Wide(longest.substr(1)));  // 255 bytes still fit
  // An unreadable fact affects neither its neighbours nor the listing of the device.
  EXPECT_EQ(devices[0].matchingDeviceId, L"usbprint\\orvanephotojet3000");
}

TEST_F(DeviceInventoryTest, ExpandableStringsStayUnexpanded) {
  // The provider is expandable too, which shows that the type is accepted for the match as well as
  // for a fact.
  machine_.Device(kImageClass + "\\CalvixDev01",
                  With(With(MakerDevice("scanner"), ExpandSz("DriverDesc", "%SystemRoot%\\orvane")),
                       ExpandSz("ProviderName", "Orvane")));
  const std::vector<DeviceFacts> devices = ListDevices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].driverDescription, L"%SystemRoot%\\orvane");
}

TEST_F(DeviceInventoryTest, DriverFileNameFromTheFirstReadableValue) {
  // Both values are taken out so that each case alone decides what is there to be found.
  const std::vector<Value> base = Without(Without(MakerDevice("d"), "CoInstallers32"), "InfPath");
  // The cases fix the order CoInstallers32, EnumPropPages32, InfPath, and "NULL" when none can be
  // read. The first two are cut at the comma and InfPath is not, so "oem1,x.inf" stays whole. The
  // long list has 253 + 4 = 257 bytes, one more than the buffer, so the search moves on to
  // InfPath.
  struct Case {
    std::vector<Value> extra;
    const wchar_t* expected;
  } cases[] = {
      {{MultiSz("CoInstallers32", "orvcoin.dll,OrvCoInstaller\0\0"s), Sz("InfPath", "oem1.inf")}, L"orvcoin.dll"},
      {{Sz("CoInstallers32", "orvstr.dll,Entry"), Sz("EnumPropPages32", "orvpage.dll,Pages")}, L"orvstr.dll"},
      {{Sz("EnumPropPages32", "orvpage.dll,Pages"), Sz("InfPath", "oem1.inf")}, L"orvpage.dll"},
      {{Sz("InfPath", "oem1,x.inf")}, L"oem1,x.inf"},
      {{MultiSz("CoInstallers32", "orvcoin.dll\0\0"s)}, L"orvcoin.dll"},
      {{Sz("EnumPropPages32", "orvpage.dll")}, L"orvpage.dll"},
      {{MultiSz("CoInstallers32", std::string(253, 'c') + ",E\0\0"s), Sz("InfPath", "oem2.inf")}, L"oem2.inf"},
      {{}, L"NULL"},
  };
  std::vector<std::wstring> expected;
  int n = 0;
  for (const Case& c : cases) {
    std::vector<Value> values = base;
    values.insert(values.end(), c.extra.begin(), c.extra.end());
    // The number keeps the listing in the order of the cases, which the comparison relies on. That
    // holds for up to ten cases: CalvixDev010 would sort before CalvixDev02.
    machine_.Device(kImageClass + "\\CalvixDev0" + std::to_string(n++), values);
    expected.push_back(c.expected);
  }
  std::vector<std::wstring> names;
  for (const DeviceFacts& device : ListDevices()) names.push_back(device.driverFileName);
  EXPECT_EQ(names, expected);
}

TEST_F(DeviceInventoryTest, BothFamiliesPresentUsesTheNtList) {
  // The Windows 95 device is complete and would be listed on its own, so its absence below comes
  // from the choice of family.
  machine_.Device(kWin95Printer + "\\CalvixDev01", MakerDevice("windows 95 printer"));
  machine_.Device(kPrinterClass + "\\CalvixDev01", MakerDevice("nt printer"));
  const std::vector<DeviceFacts> devices = ListDevices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].friendlyName, L"nt printer");
}

TEST_F(DeviceInventoryTest, Windows95FamilyWhenTheNtRootIsMissing) {
  ASSERT_EQ(Call(inventory_.Get(), L"GetDevices").hr, S_OK);  // type information loaded before the redirect
  LocalMachineRedirect redirect;
  // Made after the redirect, whose constructor clears the scratch key, and so destroyed before it.
  // It writes through HKEY_CURRENT_USER, where the scratch key really lies.
  RegistryFixture scratch(HKEY_CURRENT_USER);
  scratch.Device(kScratch + "\\"s + kWin95Printer + "\\CalvixDev01", MakerDevice("windows 95 printer"));
  const std::vector<DeviceFacts> devices = ListDevices();
  ASSERT_EQ(devices.size(), 1u);
  // The class key carries no scratch prefix, because the server's path is relative to what it sees
  // as the local-machine root.
  EXPECT_EQ(devices[0], ExpectedMakerDevice("windows 95 printer", kWin95Printer + "\\CalvixDev01", "CalvixDev01"));
}

TEST_F(DeviceInventoryTest, NeitherRootReportsTheErrorRecord) {
  ASSERT_EQ(Call(inventory_.Get(), L"GetDevices").hr, S_OK);
  // The scratch key is left empty, so neither family's root can be opened.
  LocalMachineRedirect redirect;

  CallResult call = Call(inventory_.Get(), L"GetDevices");
  EXPECT_EQ(call.hr, E_FAIL);
  // A missing string is a null BSTR, from which a std::wstring must not be built; it is compared
  // as empty text instead.
  EXPECT_EQ(std::wstring(call.exception.bstrSource ? call.exception.bstrSource : L""), L"Vandrel.OrvDeviceUtil.1");
  EXPECT_EQ(std::wstring(call.exception.bstrDescription ? call.exception.bstrDescription : L""),
            L"Unable to read root device registry location");

  // Through the dual interface: the record is on the thread and the result is not touched.
  VARIANT untouched;
  // A recognisable number stands in the result beforehand, so clearing or initialising it on the
  // failure path would show.
  V_VT(&untouched) = VT_I4;
  V_I4(&untouched) = 1234;
  EXPECT_EQ(Dual()->GetDevices(&untouched), E_FAIL);
  EXPECT_EQ(V_VT(&untouched), VT_I4);
  EXPECT_EQ(V_I4(&untouched), 1234);
  // Taken before any further call to the server, which could replace the thread's record.
  const ErrorRecord record = TakeErrorRecord();
  ASSERT_TRUE(record.present);
  EXPECT_EQ(record.source, L"Vandrel.OrvDeviceUtil.1");
  EXPECT_EQ(record.description, L"Unable to read root device registry location");
  EXPECT_EQ(record.iid, IID_IOrvDeviceUtil);
}

TEST_F(DeviceInventoryTest, NullResultLocations) {
  // No device is needed here, since the pointer is checked before the registry is read.
  EXPECT_EQ(Dual()->GetDevices(nullptr), E_POINTER);
  machine_.Device(kPrinterClass + "\\CalvixDev01", MakerDevice("printer"));
  Variant devices;
  ASSERT_EQ(Dual()->GetDevices(devices.Get()), S_OK);
  ASSERT_EQ(devices.Type(), VT_ARRAY | VT_VARIANT);
  LONG first = 0;
  Variant element;
  ASSERT_EQ(::SafeArrayGetElement(V_ARRAY(devices.Get()), &first, element.Get()), S_OK);
  ComPtr<IOrvDevice> device;
  ASSERT_EQ(V_DISPATCH(element.Get())->QueryInterface(IID_IOrvDevice, device.PutVoid()), S_OK);
  // Two getters stand for all eight, which share the null check in ReturnFact.
  EXPECT_EQ(device->get_DeviceNameFriendly(nullptr), E_POINTER);
  EXPECT_EQ(device->get_SerialNumber(nullptr), E_POINTER);
}

TEST_F(DeviceInventoryTest, DeviceObjectsLiveOnlyWhileHeld) {
  CalvixLibrary library;
  ASSERT_TRUE(library.Loaded());
  machine_.Device(kPrinterClass + "\\CalvixDev01", MakerDevice("printer"));
  // Declared outside the block so that it outlives the array and the element it is taken from.
  ComPtr<IDispatch> kept;
  {
    // The call result and the element both hold references, and leaving the block drops them.
    CallResult call = Call(inventory_.Get(), L"GetDevices");
    ASSERT_EQ(call.hr, S_OK);
    LONG first = 0;
    Variant element;
    ASSERT_EQ(::SafeArrayGetElement(V_ARRAY(call.value.Get()), &first, element.Get()), S_OK);
    kept = ComPtr<IDispatch>(V_DISPATCH(element.Get()));
  }
  // With the inventory object released as well, kept is the only thing that can still hold the
  // library.
  inventory_.Reset();
  // The array is gone; the device still answers and keeps the library loaded.
  EXPECT_EQ(FactsOf(kept.Get()).serialNumber, L"CalvixDev01");
  EXPECT_EQ(library.CanUnloadNow(), S_FALSE);
  // Dropping the last device changes the answer from S_FALSE to S_OK, so a leaked reference from
  // the array or the inventory would show here.
  kept.Reset();
  EXPECT_EQ(library.CanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace calvix::test
