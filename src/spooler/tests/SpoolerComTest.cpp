// The spooler classes through the registered server, as a script host reaches them, and a
// snapshot of the private prefix's real spooler (the test printers come from AddTestPrinters).
#include <algorithm>
#include <string>
#include <vector>

#include "spooler/SpoolerApi.h"
#include "testkit/ComTestKit.h"
#include "testkit/ExpectedClasses.h"

namespace calvix::test {
namespace {

// Drives the spooler's automation classes by ProgID and member name and checks what a script would
// get back. Items and collections created directly must be blank or empty. Only an object from
// GetSnapshot carries data, and the last test walks from that root into its collections and on to
// single items found by name or index. Small helpers unwrap each call result into an object, a
// text or a count. One test needs winspool.drv to be absent from the process, so it has to run
// before anything that loads the library.
class SpoolerComTest : public ComTest {};

// Gives null for a result that holds no object, so callers test the pointer instead of the variant
// type. Callers often pass a temporary, so the returned pointer has to outlive the result it was
// read from. The status is not looked at here.
ComPtr<IDispatch> ObjectOf(const CallResult& result) {
  if (result.value.Type() != VT_DISPATCH) return {};
  return ComPtr<IDispatch>(V_DISPATCH(result.value.Get()));
}

std::wstring TextOf(IDispatch* object, const wchar_t* name) {
  CallResult result = Call(object, name);
  // EXPECT is used because ASSERT returns without a value and so cannot compile in a function that
  // returns one. The member name in the message tells which read failed.
  EXPECT_EQ(result.hr, S_OK) << name;
  EXPECT_EQ(result.value.Type(), VT_BSTR) << name;
  return ToText(*result.value.Get());
}

LONG CountOf(IDispatch* collection) {
  CallResult result = Call(collection, L"Count");
  EXPECT_EQ(result.hr, S_OK);
  // The -1 fails the checks for zero as well as those for a minimum, so a wrong result type can't
  // pass for an empty collection.
  return result.value.Type() == VT_I4 ? V_I4(result.value.Get()) : -1;
}

// Every text of each record returned by name.
std::vector<std::wstring> Texts(IDispatch* item, std::initializer_list<const wchar_t*> names) {
  std::vector<std::wstring> texts;
  // The results keep the order of names, so a caller's expected list must be written in that same
  // order.
  for (const wchar_t* name : names) texts.push_back(TextOf(item, name));
  return texts;
}

// The members of each item kind, by result: a blank item answers "" and 0.
struct ItemKind {
  const wchar_t* progId;
  std::vector<const wchar_t*> texts;
  std::vector<const wchar_t*> numbers;
};

const ItemKind kPrinterItem{L"Vandrel.OrvPrinterRead",
                            {L"PrinterName", L"PortName", L"DriverName", L"ProcessorName", L"Comment"},
                            {L"NumberOfJobs"}};
const ItemKind kJobItem{
    L"Vandrel.OrvPJobRead", {L"PrinterName", L"UserName", L"DocumentName", L"StatusText"}, {L"StatusValue", L"JobId"}};
const ItemKind kDriverItem{L"Vandrel.OrvPDriverRead",
                           {L"DriverName", L"DriverPath", L"MonitorName", L"Environment", L"DataFile", L"ConfigFile",
                            L"HelpFile", L"DependentFiles", L"DefaultDataType"},
                           {}};
const ItemKind kMonitorItem{L"Vandrel.OrvPMonitorRead", {L"MonitorName", L"MonitorDLL"}, {}};
const ItemKind kPortItem{L"Vandrel.OrvPPortRead", {L"PortName", L"MonitorName", L"PortDescription"}, {L"PortType"}};

void ExpectBlank(IDispatch* item, const ItemKind& kind) {
  for (const wchar_t* name : kind.texts) EXPECT_EQ(TextOf(item, name), L"") << kind.progId << " " << name;
  for (const wchar_t* name : kind.numbers) {
    CallResult number = Call(item, name);
    ASSERT_EQ(number.value.Type(), VT_I4) << name;
    EXPECT_EQ(V_I4(number.value.Get()), 0) << name;
  }
}

TEST_F(SpoolerComTest, ItemsMadeThroughTheirProgIdsAreBlank) {
  for (const ItemKind* kind : {&kPrinterItem, &kJobItem, &kDriverItem, &kMonitorItem, &kPortItem}) {
    ComPtr<IDispatch> item = CreateByProgId(kind->progId);
    ASSERT_TRUE(item) << kind->progId;
    ExpectBlank(item.Get(), *kind);
    ComPtr<IObjectWithSite> site;
    EXPECT_EQ(item->QueryInterface(IID_IObjectWithSite, site.PutVoid()), S_OK);
    ComPtr<ISupportErrorInfo> errorInfo;
    EXPECT_EQ(item->QueryInterface(IID_ISupportErrorInfo, errorInfo.PutVoid()), E_NOINTERFACE);
  }
}

TEST_F(SpoolerComTest, ThePrintersDriverVersionIsNotInTheTypeLibrary) {
  ComPtr<IDispatch> printer = CreateByProgId(L"Vandrel.OrvPrinterRead");
  ASSERT_TRUE(printer);
  LPOLESTR name = const_cast<LPOLESTR>(L"DriverVersion");
  DISPID id = 0;
  EXPECT_EQ(printer->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  // Calling by number goes round the name lookup, so the member must be out of reach that way too.
  // Any status but S_OK will do.
  EXPECT_NE(CallId(printer.Get(), 7).hr, S_OK);
}

TEST_F(SpoolerComTest, CollectionsMadeThroughTheirProgIdsAreEmpty) {
  for (const std::wstring& progId : ProgIdsWhere(&IsCollection)) {
    ComPtr<IDispatch> collection = CreateByProgId(progId.c_str());
    ASSERT_TRUE(collection) << progId;
    EXPECT_EQ(CountOf(collection.Get()), 0) << progId;
    EXPECT_EQ(Call(collection.Get(), L"Item", {I4(1)}).hr, E_FAIL) << progId;
    EXPECT_EQ(Call(collection.Get(), L"Item", {I4(0)}).hr, E_INVALIDARG) << progId;
    // Item carries DISPID 2, not the default member's; the enumerator answers by name
    // (DISPID 1) and at the enumeration DISPID alike.
    EXPECT_EQ(CallId(collection.Get(), DISPID_VALUE, {I4(1)}).hr, DISP_E_MEMBERNOTFOUND) << progId;
    for (DISPID id : {IdOf(collection.Get(), L"_NewEnum"), DISPID{DISPID_NEWENUM}}) {
      CallResult enumerator = CallId(collection.Get(), id);
      EXPECT_EQ(enumerator.hr, S_OK) << progId << " " << id;
      EXPECT_EQ(enumerator.value.Type(), VT_UNKNOWN) << progId << " " << id;
    }
  }
  ComPtr<IDispatch> printers = CreateByProgId(L"Vandrel.OrvPrintersCollection");
  Bstr name(L"Anything");
  CallResult blank = Call(printers.Get(), L"Find", {Str(name)});
  ASSERT_EQ(blank.hr, S_OK);
  ComPtr<IDispatch> item = ObjectOf(blank);
  ASSERT_TRUE(item);
  EXPECT_EQ(TextOf(item.Get(), L"PrinterName"), L"");
}

// Loading the spooler library is slow with many printers; only a snapshot may pay for it.
TEST_F(SpoolerComTest, TheSpoolerLibraryIsLoadedOnlyBySnapshots) {
  // GetModuleHandle neither loads the library nor adds a reference, so looking does not disturb
  // what is measured. If the library were already present, the later checks would prove nothing,
  // hence ASSERT.
  ASSERT_EQ(::GetModuleHandleA("winspool.drv"), nullptr);
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  ComPtr<IDispatch> printer = CreateByProgId(L"Vandrel.OrvPrinterRead");
  EXPECT_EQ(::GetModuleHandleA("winspool.drv"), nullptr);
  CallResult snapshot = Call(spooler.Get(), L"GetSnapshot");
  ASSERT_EQ(snapshot.hr, S_OK);
  EXPECT_NE(::GetModuleHandleA("winspool.drv"), nullptr);
}

// A lookup that matches nothing succeeds: Find with a blank item of the collection's kind, a
// filter with an empty collection. "Calvix Test" is only the start of the test printers' names.
TEST_F(SpoolerComTest, ALookupThatMatchesNothingGivesABlankItemOrAnEmptyCollection) {
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  ComPtr<IDispatch> snapshot = ObjectOf(Call(spooler.Get(), L"GetSnapshot"));
  ASSERT_TRUE(snapshot);
  Bstr nothing(L"Calvix Test");
  struct FindCase {
    const wchar_t* collection;
    const ItemKind* kind;
  };
  for (const FindCase& c : {FindCase{L"Printers", &kPrinterItem}, FindCase{L"Drivers", &kDriverItem},
                            FindCase{L"Monitors", &kMonitorItem}, FindCase{L"Ports", &kPortItem}}) {
    SCOPED_TRACE(c.collection);
    ComPtr<IDispatch> collection = ObjectOf(Call(snapshot.Get(), c.collection));
    ASSERT_TRUE(collection);
    EXPECT_GE(CountOf(collection.Get()), 1);  // a miss among entries, not an empty collection
    CallResult miss = Call(collection.Get(), L"Find", {Str(nothing)});
    ASSERT_EQ(miss.hr, S_OK);
    ComPtr<IDispatch> blank = ObjectOf(miss);
    ASSERT_TRUE(blank);
    ExpectBlank(blank.Get(), *c.kind);
  }
  struct FilterCase {
    const wchar_t* collection;
    const wchar_t* filter;
  };
  for (const FilterCase& c : {FilterCase{L"Jobs", L"FindForPrinter"}, FilterCase{L"Drivers", L"FindForMonitor"},
                              FilterCase{L"Ports", L"FindForMonitor"}}) {
    SCOPED_TRACE(c.collection);
    ComPtr<IDispatch> collection = ObjectOf(Call(snapshot.Get(), c.collection));
    ASSERT_TRUE(collection);
    CallResult miss = Call(collection.Get(), c.filter, {Str(nothing)});
    ASSERT_EQ(miss.hr, S_OK);
    ComPtr<IDispatch> empty = ObjectOf(miss);
    ASSERT_TRUE(empty);
    EXPECT_NE(empty.Get(), collection.Get());
    EXPECT_EQ(CountOf(empty.Get()), 0);
  }
}

// The count that sizes a process's first printer enumeration: a key for every printer listed.
TEST_F(SpoolerComTest, TheRegistryCountsEveryPrinterTheSpoolerLists) {
  spooler::SpoolerApi& system = spooler::SystemSpooler();
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, returned = 0;
  system.EnumPrinters(flags, nullptr, 4, nullptr, 0, &needed, &returned);
  ASSERT_GT(needed, 0u);
  std::vector<BYTE> records(needed);
  ASSERT_TRUE(system.EnumPrinters(flags, nullptr, 4, records.data(), needed, &needed, &returned));
  EXPECT_GE(returned, 3u);
  EXPECT_EQ(system.RegisteredPrinterCount(), returned);
}

TEST_F(SpoolerComTest, ASnapshotOfThePrefixShowsTheTestPrinters) {
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  CallResult taken = Call(spooler.Get(), L"GetSnapshot");
  ASSERT_EQ(taken.hr, S_OK);
  ComPtr<IDispatch> snapshot = ObjectOf(taken);
  ASSERT_TRUE(snapshot);

  ComPtr<IDispatch> printers = ObjectOf(Call(snapshot.Get(), L"Printers"));
  ASSERT_TRUE(printers);
  // A minimum, since the prefix may hold printers besides the test ones.
  EXPECT_GE(CountOf(printers.Get()), 3);
  // Upper case on purpose: the printer is stored as "Calvix Test Laser", so the lookup must ignore
  // case and the item must return the stored spelling.
  Bstr laserName(L"CALVIX TEST LASER");
  ComPtr<IDispatch> laser = ObjectOf(Call(printers.Get(), L"Find", {Str(laserName)}));
  ASSERT_TRUE(laser);
  EXPECT_EQ(Texts(laser.Get(), {L"PrinterName", L"PortName", L"DriverName", L"ProcessorName", L"Comment"}),
            std::vector<std::wstring>({L"Calvix Test Laser", L"LPT1:", L"Calvix Test PostScript", L"winprint",
                                       L"Second floor, by the window"}));
  // Wine's spooler never lists a queue's jobs.
  EXPECT_EQ(CountOf(ObjectOf(Call(snapshot.Get(), L"Jobs")).Get()), 0);

  ComPtr<IDispatch> drivers = ObjectOf(Call(snapshot.Get(), L"Drivers"));
  Bstr driverName(L"Calvix Test PostScript");
  ComPtr<IDispatch> driver = ObjectOf(Call(drivers.Get(), L"Find", {Str(driverName)}));
  EXPECT_EQ(TextOf(driver.Get(), L"DriverName"), L"Calvix Test PostScript");
  // Only part of the path is compared, so the test does not depend on the directory or the full
  // file name.
  EXPECT_NE(TextOf(driver.Get(), L"DriverPath").find(L"wineps"), std::wstring::npos);

  ComPtr<IDispatch> monitors = ObjectOf(Call(snapshot.Get(), L"Monitors"));
  Bstr localPort(L"Local Port");
  EXPECT_EQ(TextOf(ObjectOf(Call(monitors.Get(), L"Find", {Str(localPort)})).Get(), L"MonitorName"), L"Local Port");
  ComPtr<IDispatch> ports = ObjectOf(Call(snapshot.Get(), L"Ports"));
  EXPECT_GE(CountOf(ports.Get()), 1);
  Bstr lpt(L"LPT1:");
  EXPECT_EQ(TextOf(ObjectOf(Call(ports.Get(), L"Find", {Str(lpt)})).Get(), L"PortName"), L"LPT1:");
  ComPtr<IDispatch> processors = ObjectOf(Call(snapshot.Get(), L"PrintProcessors"));
  std::vector<std::wstring> names;
  // The index runs from 1 up to and including the count. Items here are plain texts, not objects,
  // so they are read straight from the variant.
  for (LONG i = 1; i <= CountOf(processors.Get()); ++i)
    names.push_back(ToText(*Call(processors.Get(), L"Item", {I4(i)}).value.Get()));
  EXPECT_NE(std::find(names.begin(), names.end(), L"winprint"), names.end());

  ComPtr<IDispatch> defaultPrinter = ObjectOf(Call(snapshot.Get(), L"GetDefaultPrinter"));
  ASSERT_TRUE(defaultPrinter);
  const std::wstring defaultName = TextOf(defaultPrinter.Get(), L"PrinterName");
  // With no default printer set, the call still returns an object, but its name is empty. There is
  // then no listed item to compare it with.
  if (!defaultName.empty()) {
    Bstr wanted(defaultName.c_str());
    ComPtr<IDispatch> listed = ObjectOf(Call(printers.Get(), L"Find", {Str(wanted)}));
    ComPtr<IUnknown> a, b;
    // COM promises a stable pointer only for IUnknown, so both sides are asked for it before they
    // are compared. Two IDispatch pointers could differ for the same object.
    defaultPrinter->QueryInterface(IID_IUnknown, a.PutVoid());
    listed->QueryInterface(IID_IUnknown, b.PutVoid());
    EXPECT_EQ(a.Get(), b.Get());  // on NT the default is the collection's own item
  }
  EXPECT_NE(TextOf(snapshot.Get(), L"GetPrinterDriverDirectory").find(L"spool\\drivers"), std::wstring::npos);
  Variant anything;
  EXPECT_EQ(Call(snapshot.Get(), L"GetDeviceCapabilities", {I4(0)}).hr, E_NOTIMPL);
}

}  // namespace
}  // namespace calvix::test
