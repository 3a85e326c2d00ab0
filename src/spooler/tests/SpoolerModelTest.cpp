// The snapshot model built from substituted spooler records: items, collections, builds,
// the snapshot root and the builder's run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "FakeSpooler.h"
#include "platform/Bstr.h"
#include "spooler/SpoolerCollections.h"
#include "spooler/SpoolerLimits.h"
#include "spooler/SpoolerBuilds.h"
#include "spooler/SpoolerQuery.h"
#include "spooler/SpoolerRead.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
using namespace calvix::spooler;
namespace {

using namespace std::string_literals;

// The interface type is deduced from both the item and the getter, so the two must name the same
// interface; that is why the version getter below is called through a separate
// IOrvPrinterReadVersion pointer. Only EXPECT checks are possible here, because a fatal gtest
// assertion cannot leave a function that returns a value.
template <class I>
std::wstring TextOf(I* item, HRESULT (STDMETHODCALLTYPE I::*getter)(BSTR*)) {
  Bstr value;
  EXPECT_EQ((item->*getter)(value.Put()), S_OK);
  EXPECT_NE(value.Get(), nullptr);  // empty texts are empty strings, never null
  // The text is copied out before the Bstr that owns it goes out of scope.
  return std::wstring(value.View());
}

// The starting value 12345 makes a getter that returns S_OK without writing its result show up as
// a wrong number instead of passing as a plausible 0.
template <class I>
LONG NumberOf(I* item, HRESULT (STDMETHODCALLTYPE I::*getter)(LONG*)) {
  LONG value = 12345;
  EXPECT_EQ((item->*getter)(&value), S_OK);
  return value;
}

// The count starts at -1, which no collection can report, so a get_Count that succeeds without
// writing is noticed.
template <class C>
LONG CountOf(C* collection) {
  LONG count = -1;
  EXPECT_EQ(collection->get_Count(&count), S_OK);
  return count;
}

// Fetches an entry the way a script would, as a VARIANT, and then asks the object for the wanted
// interface. The index is one-based. When the entry is not an object, or lacks the interface, the
// result is a null pointer and not a failed assertion, so a caller has to check it before use if
// that can happen.
template <class Item, class C>
ComPtr<Item> ItemAt(C* collection, LONG index) {
  Variant entry;
  EXPECT_EQ(collection->get_Item(index, entry.Put()), S_OK) << index;
  ComPtr<Item> item;
  // VT_DISPATCH may legally carry a null pointer, so the type alone does not allow the call.
  if (entry.Type() == VT_DISPATCH && V_DISPATCH(entry.Get()))
    V_DISPATCH(entry.Get())->QueryInterface(__uuidof(Item), item.PutVoid());
  return item;
}

// The six collections a snapshot root hands out.
struct SnapshotCollections {
  // Takes all six references at once. A getter that fails is reported but does not stop the test,
  // since a fatal gtest assertion cannot be used in a constructor.
  explicit SnapshotCollections(IOrvSpoolerRead* root) {
    EXPECT_EQ(root->get_Printers(printers.Put()), S_OK);
    EXPECT_EQ(root->get_Jobs(jobs.Put()), S_OK);
    EXPECT_EQ(root->get_Drivers(drivers.Put()), S_OK);
    EXPECT_EQ(root->get_Monitors(monitors.Put()), S_OK);
    EXPECT_EQ(root->get_Ports(ports.Put()), S_OK);
    EXPECT_EQ(root->get_PrintProcessors(processors.Put()), S_OK);
  }
  // Each member holds a reference of its own, so raw pointers taken from this struct stay valid as
  // long as the struct lives.
  ComPtr<IOrvPrintersCollection> printers;
  ComPtr<IOrvPJobsCollection> jobs;
  ComPtr<IOrvPDriversCollection> drivers;
  ComPtr<IOrvPMonitorsCollection> monitors;
  ComPtr<IOrvPPortsCollection> ports;
  ComPtr<IOrvPProcessorsCollection> processors;
};

// The same COM object, compared by identity.
template <class A, class B>
bool SameObject(A* a, B* b) {
  // COM guarantees a stable pointer only for IUnknown; two other interface pointers of one object
  // may differ. Testing ua first keeps two failed queries, both null, from counting as the same
  // object.
  ComPtr<IUnknown> ua, ub;
  a->QueryInterface(IID_IUnknown, ua.PutVoid());
  b->QueryInterface(IID_IUnknown, ub.PutVoid());
  return ua && ua.Get() == ub.Get();
}

// The VARIANT only borrows the string, which belongs to the holder. It must not be cleared, and it
// is valid only until the holder is destroyed or given another text, so tests that reuse one
// holder finish each call before building the next argument.
VARIANT TextArgument(Bstr& holder, const wchar_t* text) {
  holder = Bstr(text);
  VARIANT v;
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = holder.Get();
  return v;
}

// No reference is added, so the result must not be cleared and the object has to outlive the call.
// A null object is allowed and gives a VT_DISPATCH argument holding null.
VARIANT ObjectArgument(IDispatch* object) {
  VARIANT v;
  V_VT(&v) = VT_DISPATCH;
  V_DISPATCH(&v) = object;
  return v;
}

// Three printers with 2, 0 and 5 jobs; drivers, monitors, ports and processors of a small office.
FakeSpooler OfficeSpooler() {
  FakeSpooler spooler;
  // The columns are name, port, driver, processor, comment, device mode version and job count;
  // nullopt stands for a null text or a missing device mode. The version word is read as high
  // byte, dot, low byte: 0x0A0F has 0x0A = 10 and 0x0F = 15 and becomes "10.15".
  spooler.printers = {
      {"Laser"s, "LPT1:"s, "PS Driver"s, "winprint"s, "Hall"s, WORD{0x0400}, 2},
      {"Plotter"s, "COM1:"s, "HPGL"s, "winprint"s, std::nullopt, std::nullopt, 0},
      {"Label"s, std::nullopt, "Zebra"s, std::nullopt, "Desk"s, WORD{0x0A0F}, 5},
  };
  // The case differs on purpose from the record "Laser", so the default printer is found only by a
  // lookup that ignores letter case.
  spooler.defaultName = "LASER"s;
  // The queue sizes agree with the job counts in the printer records: 2 here and 5 for Label.
  // Plotter has no queue because its count is 0. Changing one side without the other breaks the
  // expected total of 7.
  spooler.queues["Laser"] = {
      {"Laser"s, "ann"s, "memo.doc"s, "Printing"s, JOB_STATUS_PRINTING, 11},
      {"Laser"s, "bob"s, "plan.xls"s, std::nullopt, JOB_STATUS_PAUSED | JOB_STATUS_ERROR, 12},
  };
  spooler.queues["Label"] = {
      {"Label"s, "cy"s, "a"s, std::nullopt, 0x80000000u | JOB_STATUS_PRINTING, 21},
      {"Label"s, std::nullopt, std::nullopt, std::nullopt, 0, 22},
      {"Label"s, "cy"s, "c"s, "Spooling"s, JOB_STATUS_SPOOLING, 23},
      {"Label"s, "cy"s, "d"s, std::nullopt, 0, 24},
      {"Label"s, "cy"s, "e"s, std::nullopt, 0, 25},
  };
  // The same language monitor is spelled in three letter cases, and HPGL has none, which the
  // FindForMonitor test relies on. Dependent files are a list of null-terminated names closed by
  // an extra null; the s suffix is needed because it keeps the embedded nulls that a plain C
  // string would end at.
  spooler.drivers = {
      {"PS Driver"s, "ps.dll"s, "Lang Monitor"s, "Windows NT x86"s, "ps.ppd"s, "psui.dll"s, "ps.hlp"s,
       "a.dll\0b.ppd\0c.hlp\0\0"s, "RAW"s},
      {"HPGL"s, "hpgl.dll"s, std::nullopt, "Windows NT x86"s, std::nullopt, std::nullopt, std::nullopt, "\0\0"s,
       std::nullopt},
      {"Zebra"s, "z.dll"s, "lang monitor"s, "Windows NT x86"s, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
      {"Generic"s, "g.dll"s, "LANG MONITOR"s, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "one.dll\0\0"s,
       std::nullopt},
  };
  spooler.monitors = {{"Local Port"s, "localspl.dll"s}, {"Null Library"s, std::nullopt}};
  // NET: sets the top bit of its port type, so the value turns negative once it is handed out as a
  // LONG.
  spooler.ports = {
      {"LPT1:"s, "Local Port"s, "Local Port"s, PORT_TYPE_WRITE},
      {"COM1:"s, "Local Port"s, std::nullopt, PORT_TYPE_WRITE | PORT_TYPE_READ},
      {"NET:"s, "Network Monitor"s, "Remote"s, 0x80000000u | PORT_TYPE_NET_ATTACHED},
  };
  spooler.processors = {"winprint"s, "wineps"s};
  spooler.driverDirectory = "C:\\windows\\system32\\spool\\drivers\\w32x86"s;
  return spooler;
}

// Records every event a run raises, in order.
class RecordingOwner final : public SnapshotOwner {
 public:
  std::vector<LONG> progress;
  std::vector<ComPtr<IDispatch>> completions;

  // Sorts events by VARIANT type: a VT_I4 is a progress value, a VT_DISPATCH is a finished
  // snapshot root. Other types are dropped silently, and the run is told S_OK in every case, so
  // the owner never makes a run fail.
  HRESULT RaiseSpoolerEvent(const VARIANT& value) override {
    if (V_VT(&value) == VT_I4) progress.push_back(V_I4(&value));
    if (V_VT(&value) == VT_DISPATCH) completions.emplace_back(V_DISPATCH(&value));
    return S_OK;
  }
};

class SpoolerModelTest : public ComTest {
 protected:
  // Every test starts as a process's first snapshot does, with no enumeration size remembered.
  void SetUp() override {
    ComTest::SetUp();
    // The remembered sizes outlive a single run, so without this a size learned in one test would
    // change the buffer sizes and call counts that the next test asserts.
    SnapshotEnumerationSizes().Forget();
  }
  // One synchronous run over the fake spooler.
  ComPtr<IOrvSpoolerRead> Snapshot(FakeSpooler& spooler) {
    // Calls the thread function directly on the test's own thread, so the run is finished when it
    // returns. With async left at its default the root comes back in request.result and not as an
    // event. A run that does not complete is only reported here, which is why callers check the
    // returned pointer themselves.
    SnapshotRequest request;
    request.owner = &owner;
    request.spooler = &spooler;
    EXPECT_EQ(SpoolerQueryThread(request), kSnapshotComplete);
    return request.result;
  }
  // The recorded snapshots are the test's own references: gone before the fixture checks
  // that nothing is left alive.
  void TearDown() override {
    owner.completions.clear();
    ComTest::TearDown();
  }
  // gtest builds a new fixture for each test, so the recordings start empty, but several snapshots
  // within one test add to the same lists.
  RecordingOwner owner;
};

// ---- items -------------------------------------------------------------------------------

TEST_F(SpoolerModelTest, PrinterItemsCarryTheRecordsTextsVersionAndJobs) {
  FakeSpooler spooler = OfficeSpooler();
  ComPtr<IOrvPrintersCollection> printers;
  PrinterCensus census;
  ASSERT_EQ(BuildPrintersCollection(spooler, printers, census, true), S_OK);
  ASSERT_EQ(CountOf(printers.Get()), 3);
  // The census adds up the job counts of the printer records: 2 + 0 + 5 = 7. The jobs build
  // depends on this total.
  EXPECT_EQ(census.jobTotal, 7u);

  struct Expected {
    const wchar_t *name, *port, *driver, *processor, *comment, *version;
    LONG jobs;
  };
  const Expected expected[] = {
      {L"Laser", L"LPT1:", L"PS Driver", L"winprint", L"Hall", L"4.0", 2},
      {L"Plotter", L"COM1:", L"HPGL", L"winprint", L"", L"", 0},  // no comment, no device mode
      {L"Label", L"", L"Zebra", L"", L"Desk", L"10.15", 5},
  };
  for (LONG i = 0; i < 3; ++i) {
    // The expected table counts from 0, the collection from 1.
    ComPtr<IOrvPrinterRead> printer = ItemAt<IOrvPrinterRead>(printers.Get(), i + 1);
    ASSERT_TRUE(printer);
    const Expected& e = expected[i];
    EXPECT_EQ(TextOf(printer.Get(), &IOrvPrinterRead::get_PrinterName), e.name);
    EXPECT_EQ(TextOf(printer.Get(), &IOrvPrinterRead::get_PortName), e.port);
    EXPECT_EQ(TextOf(printer.Get(), &IOrvPrinterRead::get_DriverName), e.driver);
    EXPECT_EQ(TextOf(printer.Get(), &IOrvPrinterRead::get_ProcessorName), e.processor);
    EXPECT_EQ(TextOf(printer.Get(), &IOrvPrinterRead::get_Comment), e.comment);
    EXPECT_EQ(NumberOf(printer.Get(), &IOrvPrinterRead::get_NumberOfJobs), e.jobs);
    // The driver version sits in the vtable slot after Comment.
    auto* versioned = static_cast<IOrvPrinterReadVersion*>(printer.Get());
    EXPECT_EQ(TextOf(versioned, &IOrvPrinterReadVersion::get_DriverVersion), e.version);
  }
}

// Status and port type are DWORDs in the records but LONGs in the interfaces. The test pins that
// the bits pass through unchanged, even when the sign flips, and that a missing status text stays
// empty instead of being worded from the status flags.
TEST_F(SpoolerModelTest, JobAndPortNumbersKeepEveryBitAndStatusTextIsNeverMadeUp) {
  FakeSpooler spooler = OfficeSpooler();
  PrinterCensus census;
  ComPtr<IOrvPrintersCollection> printers;
  // The printers have to be built first: this call fills the census that the jobs build reads.
  BuildPrintersCollection(spooler, printers, census, true);
  ComPtr<IOrvPJobsCollection> jobs;
  ASSERT_EQ(BuildJobsCollection(spooler, jobs, census, true), S_OK);
  ASSERT_EQ(CountOf(jobs.Get()), 7);

  // Jobs follow the order of the printers and, within a printer, of its queue: Laser's two jobs
  // are items 1 and 2, Label's five are items 3 to 7. Item 2 is therefore job 12.
  ComPtr<IOrvPJobRead> paused = ItemAt<IOrvPJobRead>(jobs.Get(), 2);
  EXPECT_EQ(NumberOf(paused.Get(), &IOrvPJobRead::get_StatusValue), LONG{JOB_STATUS_PAUSED | JOB_STATUS_ERROR});
  EXPECT_EQ(TextOf(paused.Get(), &IOrvPJobRead::get_StatusText), L"");
  EXPECT_EQ(NumberOf(paused.Get(), &IOrvPJobRead::get_JobId), 12);
  EXPECT_EQ(TextOf(paused.Get(), &IOrvPJobRead::get_DocumentName), L"plan.xls");

  // Item 3 is job 21, the first in Label's queue, whose status has the top bit set.
  ComPtr<IOrvPJobRead> topBit = ItemAt<IOrvPJobRead>(jobs.Get(), 3);
  EXPECT_EQ(NumberOf(topBit.Get(), &IOrvPJobRead::get_StatusValue),
            static_cast<LONG>(0x80000000u | JOB_STATUS_PRINTING));
  ComPtr<IOrvPJobRead> nullTexts = ItemAt<IOrvPJobRead>(jobs.Get(), 4);
  EXPECT_EQ(TextOf(nullTexts.Get(), &IOrvPJobRead::get_UserName), L"");
  EXPECT_EQ(TextOf(nullTexts.Get(), &IOrvPJobRead::get_DocumentName), L"");

  ComPtr<IOrvPPortsCollection> ports;
  ASSERT_EQ(BuildPortsCollection(spooler, ports, true), S_OK);
  ComPtr<IOrvPPortRead> net = ItemAt<IOrvPPortRead>(ports.Get(), 3);
  EXPECT_LT(NumberOf(net.Get(), &IOrvPPortRead::get_PortType), 0);
  // Casting back to DWORD shows that the negative number still holds exactly the record's bits.
  EXPECT_EQ(static_cast<DWORD>(NumberOf(net.Get(), &IOrvPPortRead::get_PortType)),
            0x80000000u | PORT_TYPE_NET_ATTACHED);
  ComPtr<IOrvPPortRead> com = ItemAt<IOrvPPortRead>(ports.Get(), 2);
  EXPECT_EQ(TextOf(com.Get(), &IOrvPPortRead::get_PortDescription), L"");
  EXPECT_EQ(TextOf(com.Get(), &IOrvPPortRead::get_MonitorName), L"Local Port");
}

TEST_F(SpoolerModelTest, DriverTextsJoinDependentFiles) {
  FakeSpooler spooler = OfficeSpooler();
  ComPtr<IOrvPDriversCollection> drivers;
  ASSERT_EQ(BuildDriversCollection(spooler, drivers, true), S_OK);
  ASSERT_EQ(CountOf(drivers.Get()), 4);
  // The four cases in driver order: three names joined by semicolons, a list holding only
  // terminators, a null list, and a single name. The last one shows that no separator follows the
  // final name.
  const wchar_t* joined[] = {L"a.dll;b.ppd;c.hlp", L"", L"", L"one.dll"};
  for (LONG i = 0; i < 4; ++i) {
    ComPtr<IOrvPDriverRead> driver = ItemAt<IOrvPDriverRead>(drivers.Get(), i + 1);
    EXPECT_EQ(TextOf(driver.Get(), &IOrvPDriverRead::get_DependentFiles), joined[i]) << i;
  }
  ComPtr<IOrvPDriverRead> ps = ItemAt<IOrvPDriverRead>(drivers.Get(), 1);
  EXPECT_EQ(TextOf(ps.Get(), &IOrvPDriverRead::get_DriverName), L"PS Driver");
  EXPECT_EQ(TextOf(ps.Get(), &IOrvPDriverRead::get_DriverPath), L"ps.dll");
  EXPECT_EQ(TextOf(ps.Get(), &IOrvPDriverRead::get_MonitorName), L"Lang Monitor");
  EXPECT_EQ(TextOf(ps.Get(), &IOrvPDriverRead::get_Environment), L"Windows NT x86");
  EXPECT_EQ(TextOf(ps.Get(), &IOrvPDriverRead::get_DataFile), L"ps.ppd");
  EXPECT_EQ(TextOf(ps.Get(), &IOrvPDriverRead::get_ConfigFile), L"psui.dll");
  EXPECT_EQ(TextOf(ps.Get(), &IOrvPDriverRead::get_HelpFile), L"ps.hlp");
  EXPECT_EQ(TextOf(ps.Get(), &IOrvPDriverRead::get_DefaultDataType), L"RAW");
}

// Joined in full, the two names would take 3000 + 1 + 3000 = 6001 characters. The result stops at
// 4095: 3000 times 'a', the semicolon at index 3000, and 1094 times 'b'. The cut thus falls inside
// the second name, and the separator before it is kept.
TEST_F(SpoolerModelTest, AnOverlongDependentFileListIsCutInsideTheRecordsData) {
  FakeSpooler spooler;
  std::string list = std::string(3000, 'a') + '\0' + std::string(3000, 'b') + '\0' + '\0';
  spooler.drivers = {{"Big"s, {}, {}, {}, {}, {}, {}, list, {}}};
  ComPtr<IOrvPDriversCollection> drivers;
  BuildDriversCollection(spooler, drivers, true);
  ComPtr<IOrvPDriverRead> big = ItemAt<IOrvPDriverRead>(drivers.Get(), 1);
  const std::wstring joined = TextOf(big.Get(), &IOrvPDriverRead::get_DependentFiles);
  // A fatal check, because the next line indexes the string.
  ASSERT_EQ(joined.size(), 4095u);
  EXPECT_EQ(joined[3000], L';');
}

// On NT the monitors are read at level 2, which includes the library name; a null library becomes
// an empty string. Elsewhere level 1 is read, and each item then reports a single space as its
// library, even for the monitor whose library is known to the fake.
TEST_F(SpoolerModelTest, MonitorLibraryDependsOnThePlatformLevel) {
  FakeSpooler spooler = OfficeSpooler();
  struct Case {
    bool nt;
    DWORD level;
    const wchar_t* firstLibrary;
    const wchar_t* secondLibrary;
  };
  for (const Case& c : {Case{true, 2, L"localspl.dll", L""}, Case{false, 1, L" ", L" "}}) {
    // The fake appends each level it is asked for, so the list is emptied to count the calls of
    // this case alone.
    spooler.monitorLevels.clear();
    ComPtr<IOrvPMonitorsCollection> monitors;
    ASSERT_EQ(BuildMonitorsCollection(spooler, monitors, c.nt), S_OK);
    EXPECT_EQ(spooler.monitorLevels, std::vector<DWORD>({c.level}));  // one call: the first buffer fits
    ASSERT_EQ(CountOf(monitors.Get()), 2);
    // The temporary pointer returned by ItemAt lives until the end of the full expression, so the
    // raw pointer taken from it is valid during the call.
    EXPECT_EQ(TextOf(ItemAt<IOrvPMonitorRead>(monitors.Get(), 1).Get(), &IOrvPMonitorRead::get_MonitorDLL),
              c.firstLibrary);
    EXPECT_EQ(TextOf(ItemAt<IOrvPMonitorRead>(monitors.Get(), 2).Get(), &IOrvPMonitorRead::get_MonitorDLL),
              c.secondLibrary);
  }
}

TEST_F(SpoolerModelTest, GettersRefuseANullResult) {
  ComPtr<IOrvPrinterRead> printer;
  // An item can be built straight from a record, without a spooler; the fields not given here keep
  // their defaults.
  ASSERT_EQ(CreatePrinterItem({"P"}, printer), S_OK);
  EXPECT_EQ(printer->get_PrinterName(nullptr), E_POINTER);
  EXPECT_EQ(printer->get_NumberOfJobs(nullptr), E_POINTER);
  // Two reads give two separate strings with equal contents.
  Bstr first, second;
  printer->get_PrinterName(first.Put());
  printer->get_PrinterName(second.Put());
  // Each caller frees the string it receives, so handing out the same BSTR twice would lead to a
  // double free.
  EXPECT_NE(first.Get(), second.Get());
  EXPECT_EQ(first.View(), second.View());
}

// ---- collections -------------------------------------------------------------------------

TEST_F(SpoolerModelTest, AnEmptyCollectionHasNoItems) {
  ComPtr<com::ComObject<COrvPrintersCollection>> empty;
  ASSERT_EQ(com::MakeObject<COrvPrintersCollection>(empty), S_OK);
  EXPECT_EQ(CountOf(empty.Get()), 0);
  Variant entry;
  // The two errors separate an index that is past the end, E_FAIL, from one that can never be
  // valid, E_INVALIDARG for 0 and below.
  EXPECT_EQ(empty->get_Item(1, entry.Put()), E_FAIL);
  EXPECT_EQ(empty->get_Item(0, entry.Put()), E_INVALIDARG);
  EXPECT_EQ(empty->get_Item(-1, entry.Put()), E_INVALIDARG);
  EXPECT_EQ(empty->get_Item(1, nullptr), E_POINTER);
  EXPECT_EQ(empty->get_Count(nullptr), E_POINTER);
  // A refused null item must not leave an entry behind, which the count on the next line confirms.
  EXPECT_EQ(empty->AddItem(nullptr), E_FAIL);
  EXPECT_EQ(CountOf(empty.Get()), 0);

  ComPtr<IUnknown> unknown;
  ASSERT_EQ(empty->get__NewEnum(unknown.Put()), S_OK);
  ComPtr<IEnumVARIANT> enumerator;
  ASSERT_EQ(unknown.As(enumerator), S_OK);
  VARIANT target;
  // Starts at 99 so that the enumerator has to write the 0 itself when it delivers nothing.
  ULONG fetched = 99;
  EXPECT_EQ(enumerator->Next(1, &target, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
}

TEST_F(SpoolerModelTest, ItemIsOneBasedAndHandsOutTheHeldObject) {
  FakeSpooler spooler = OfficeSpooler();
  ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
  ComPtr<IOrvPrintersCollection> printers;
  ASSERT_EQ(root->get_Printers(printers.Put()), S_OK);
  EXPECT_EQ(TextOf(ItemAt<IOrvPrinterRead>(printers.Get(), 1).Get(), &IOrvPrinterRead::get_PrinterName), L"Laser");
  EXPECT_EQ(TextOf(ItemAt<IOrvPrinterRead>(printers.Get(), 3).Get(), &IOrvPrinterRead::get_PrinterName), L"Label");
  Variant past;
  // With three printers, index 4 is the first one past the end.
  EXPECT_EQ(printers->get_Item(4, past.Put()), E_FAIL);
  // Two reads of one position must give one object, not two equal copies; the pointers are
  // compared by COM identity.
  EXPECT_TRUE(
      SameObject(ItemAt<IOrvPrinterRead>(printers.Get(), 1).Get(), ItemAt<IOrvPrinterRead>(printers.Get(), 1).Get()));
}

TEST_F(SpoolerModelTest, AnEnumeratorOutlivesItsCollectionAndSeesItAsItWas) {
  FakeSpooler spooler = OfficeSpooler();
  ComPtr<IEnumVARIANT> enumerator;
  // Ports are handed out as objects and processors as strings, so one enumerator of each kind is
  // kept to cover both sorts of entry.
  ComPtr<IEnumVARIANT> processorNames;
  {
    ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
    ComPtr<IOrvPPortsCollection> ports;
    root->get_Ports(ports.Put());
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(ports->get__NewEnum(unknown.Put()), S_OK);
    ASSERT_EQ(unknown.As(enumerator), S_OK);
    ComPtr<IOrvPProcessorsCollection> processors;
    root->get_PrintProcessors(processors.Put());
    ASSERT_EQ(processors->get__NewEnum(unknown.Put()), S_OK);
    ASSERT_EQ(unknown.As(processorNames), S_OK);
  }  // the root and its collections are released here, the enumerators are not

  VARIANT targets[4];
  ULONG fetched = 0;
  // Asking for 4 of 3 entries gives S_FALSE together with the three that exist, so a caller has to
  // go by the fetched count and not by the status alone.
  ASSERT_EQ(enumerator->Next(4, targets, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  const wchar_t* names[] = {L"LPT1:", L"COM1:", L"NET:"};
  // Every delivered entry belongs to the caller. Each is cleared after use, since a reference left
  // over would keep a port alive when the fixture checks for leftovers.
  for (ULONG i = 0; i < fetched; ++i) {
    ASSERT_EQ(V_VT(&targets[i]), VT_DISPATCH);
    ComPtr<IOrvPPortRead> port;
    V_DISPATCH(&targets[i])->QueryInterface(__uuidof(IOrvPPortRead), port.PutVoid());
    EXPECT_EQ(TextOf(port.Get(), &IOrvPPortRead::get_PortName), names[i]);
    ::VariantClear(&targets[i]);
  }

  EXPECT_EQ(enumerator->Reset(), S_OK);
  // After the reset this moves to position 2, just before the third port. The clone starts from
  // there, and the original then runs off the end with S_FALSE because only one entry is left for
  // a skip of 5. The clone's position is not affected by that.
  EXPECT_EQ(enumerator->Skip(2), S_OK);
  ComPtr<IEnumVARIANT> clone;
  ASSERT_EQ(enumerator->Clone(clone.Put()), S_OK);
  EXPECT_EQ(enumerator->Skip(5), S_FALSE);
  EXPECT_EQ(clone->Next(1, targets, nullptr), S_OK);  // the clone kept the position: NET:
  ComPtr<IOrvPPortRead> third;
  V_DISPATCH(&targets[0])->QueryInterface(__uuidof(IOrvPPortRead), third.PutVoid());
  EXPECT_EQ(TextOf(third.Get(), &IOrvPPortRead::get_PortName), L"NET:");
  ::VariantClear(&targets[0]);
  // The fetched count may be null only when a single entry is requested; with more, the caller
  // could not tell how many arrived.
  EXPECT_EQ(clone->Next(2, targets, nullptr), E_POINTER);
  EXPECT_EQ(clone->Next(1, nullptr, &fetched), E_POINTER);

  // Exactly as many entries as requested were delivered, so the status is S_OK even though the end
  // has been reached.
  ASSERT_EQ(processorNames->Next(2, targets, &fetched), S_OK);
  ASSERT_EQ(V_VT(&targets[0]), VT_BSTR);
  EXPECT_STREQ(V_BSTR(&targets[0]), L"winprint");
  EXPECT_STREQ(V_BSTR(&targets[1]), L"wineps");
  ::VariantClear(&targets[0]);
  ::VariantClear(&targets[1]);
}

// What a collection's dispatch hands out when asked for its enumerator at id: every entry the
// enumerator gives, one at a time, until it reports the end.
std::vector<Variant> EnumeratedAt(IDispatch* collection, DISPID id, WORD flags) {
  // Invokes the member through the collection's IDispatch without arguments, as a script engine
  // would, so the flags under test reach the object's own dispatch code.
  CallResult result = CallId(collection, id, {}, flags);
  std::vector<Variant> entries;
  EXPECT_EQ(result.hr, S_OK) << id << " " << flags;
  ComPtr<IEnumVARIANT> enumerator;
  // Rejects a result of another type, a null pointer and an object without IEnumVARIANT, in that
  // order, because each test is only valid once the one before it has passed.
  if (result.value.Type() != VT_UNKNOWN || !V_UNKNOWN(result.value.Get()) ||
      FAILED(V_UNKNOWN(result.value.Get())->QueryInterface(IID_IEnumVARIANT, enumerator.PutVoid()))) {
    ADD_FAILURE() << "no enumerator at " << id << " " << flags;
    return entries;
  }
  // The fetched count may be left null here because one entry is requested at a time. Any status
  // other than S_OK ends the loop.
  for (Variant entry; enumerator->Next(1, entry.Put(), nullptr) == S_OK;) entries.push_back(std::move(entry));
  return entries;
}

// Entries equal in content: the same objects, or the same names, in the same order.
void ExpectSameEntries(const std::vector<Variant>& actual, const std::vector<Variant>& expected) {
  // The sizes must agree before the loop indexes both lists. A fatal failure leaves only this
  // helper, not the calling test.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // The type decides which VARIANT member may be read, so a mismatch has to stop the comparison
    // before the pointers are used.
    ASSERT_EQ(actual[i].Type(), expected[i].Type()) << i;
    if (expected[i].Type() == VT_DISPATCH) {
      EXPECT_TRUE(SameObject(V_DISPATCH(actual[i].Get()), V_DISPATCH(expected[i].Get()))) << i;
    } else {
      ASSERT_EQ(expected[i].Type(), VT_BSTR) << i;
      EXPECT_STREQ(V_BSTR(actual[i].Get()), V_BSTR(expected[i].Get())) << i;
    }
  }
}

// Script engines ask for DISPID_NEWENUM, as a method (JScript's Enumerator) or as a method
// or property (VBScript's For Each); every collection answers it with an enumerator over
// what its _NewEnum (DISPID 1) gives.
TEST_F(SpoolerModelTest, TheEnumerationDispidHandsOutWhatNewEnumDoes) {
  FakeSpooler spooler = OfficeSpooler();
  ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
  const SnapshotCollections all(root.Get());
  struct Case {
    const char* name;
    IDispatch* collection;
    std::size_t count;
  };
  for (const Case& c : {Case{"printers", all.printers.Get(), 3}, Case{"jobs", all.jobs.Get(), 7},
                        Case{"drivers", all.drivers.Get(), 4}, Case{"monitors", all.monitors.Get(), 2},
                        Case{"ports", all.ports.Get(), 3}, Case{"processors", all.processors.Get(), 2}}) {
    SCOPED_TRACE(c.name);
    const std::vector<Variant> published = EnumeratedAt(c.collection, 1, DISPATCH_PROPERTYGET);
    // Fixes the expected length first; without it, two enumerators that both gave nothing would
    // compare as equal.
    ASSERT_EQ(published.size(), c.count);
    for (WORD flags : {WORD{DISPATCH_METHOD | DISPATCH_PROPERTYGET}, WORD{DISPATCH_METHOD}, WORD{DISPATCH_PROPERTYGET}})
      ExpectSameEntries(EnumeratedAt(c.collection, DISPID_NEWENUM, flags), published);
  }
}

TEST_F(SpoolerModelTest, ProcessorNamesAreCopiedOut) {
  FakeSpooler spooler = OfficeSpooler();
  // The second name is null in the record. It still counts as an entry and is read as an empty
  // string, so positions stay in step with the spooler's list.
  spooler.processors = {"winprint"s, std::nullopt};
  ComPtr<IOrvPProcessorsCollection> processors;
  ASSERT_EQ(BuildProcessorsCollection(spooler, processors, true), S_OK);
  ASSERT_EQ(CountOf(processors.Get()), 2);
  Bstr first, again, second;
  // This collection's get_Item returns a BSTR and not a VARIANT, so the ItemAt helper does not
  // apply. Each call gives a fresh copy that the caller owns.
  ASSERT_EQ(processors->get_Item(1, first.Put()), S_OK);
  ASSERT_EQ(processors->get_Item(1, again.Put()), S_OK);
  EXPECT_EQ(first.View(), L"winprint");
  EXPECT_NE(first.Get(), again.Get());
  ASSERT_EQ(processors->get_Item(2, second.Put()), S_OK);
  EXPECT_EQ(second.View(), L"");
  EXPECT_EQ(processors->get_Item(3, second.Put()), E_FAIL);
  EXPECT_EQ(processors->get_Item(0, second.Put()), E_INVALIDARG);
}

TEST_F(SpoolerModelTest, FindMatchesWholeNamesInAnyLetterCase) {
  FakeSpooler spooler = OfficeSpooler();
  // The port name tells the two printers apart: a lookup that reached the later record would
  // answer "FILE:" instead of "LPT1:".
  spooler.printers.push_back({"laser"s, "FILE:"s, {}, {}, {}, {}, 0});  // same key, later: never found
  ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
  ComPtr<IOrvPrintersCollection> printers;
  root->get_Printers(printers.Put());
  ComPtr<IOrvPrinterRead> first = ItemAt<IOrvPrinterRead>(printers.Get(), 1);

  struct Case {
    const wchar_t* name;
    const wchar_t* found;  // L"" for a blank item
  };
  // The misses cover a prefix, a trailing space, an empty name and a null name. None of them is an
  // error: Find returns S_OK with a blank item, so callers recognise a miss by the empty texts and
  // not by the status.
  for (const Case& c : {Case{L"Laser", L"LPT1:"}, Case{L"lASER", L"LPT1:"}, Case{L"Lase", L""}, Case{L"Laser ", L""},
                        Case{L"", L""}, Case{nullptr, L""}, Case{L"Plotter", L"COM1:"}}) {
    Bstr name(c.name);
    ComPtr<IOrvPrinterRead> found;
    ASSERT_EQ(printers->Find(name.Get(), found.Put()), S_OK) << c.found;
    ASSERT_TRUE(found);
    EXPECT_EQ(TextOf(found.Get(), &IOrvPrinterRead::get_PortName), c.found);
  }
  ComPtr<IOrvPrinterRead> found;
  Bstr laser(L"LASER");
  printers->Find(laser.Get(), found.Put());
  // A hit is the item the collection already holds, not a copy of it.
  EXPECT_TRUE(SameObject(found.Get(), first.Get()));
  EXPECT_EQ(printers->Find(laser.Get(), nullptr), E_POINTER);

  // A miss is a blank item of the collection's kind.
  ComPtr<IOrvPMonitorsCollection> monitors;
  root->get_Monitors(monitors.Put());
  // A port name is looked up among the monitors, where no item has it.
  Bstr portName(L"LPT1:");
  ComPtr<IOrvPMonitorRead> blank;
  ASSERT_EQ(monitors->Find(portName.Get(), blank.Put()), S_OK);
  EXPECT_EQ(TextOf(blank.Get(), &IOrvPMonitorRead::get_MonitorName), L"");
  EXPECT_EQ(TextOf(blank.Get(), &IOrvPMonitorRead::get_MonitorDLL), L"");
  ComPtr<IOrvPDriversCollection> drivers;
  root->get_Drivers(drivers.Put());
  Bstr zebra(L"zebra");
  ComPtr<IOrvPDriverRead> driver;
  ASSERT_EQ(drivers->Find(zebra.Get(), driver.Put()), S_OK);
  EXPECT_EQ(TextOf(driver.Get(), &IOrvPDriverRead::get_DriverPath), L"z.dll");
  ComPtr<IOrvPPortsCollection> ports;
  root->get_Ports(ports.Put());
  Bstr com(L"com1:");
  ComPtr<IOrvPPortRead> port;
  ASSERT_EQ(ports->Find(com.Get(), port.Put()), S_OK);
  EXPECT_EQ(NumberOf(port.Get(), &IOrvPPortRead::get_PortType), LONG{PORT_TYPE_WRITE | PORT_TYPE_READ});
}

TEST_F(SpoolerModelTest, FindForMonitorSharesTheMatchingItemsInSourceOrder) {
  FakeSpooler spooler = OfficeSpooler();
  ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
  ComPtr<IOrvPDriversCollection> drivers;
  root->get_Drivers(drivers.Put());

  Bstr text;
  ComPtr<IOrvPDriversCollection> lang;
  // The filter ignores letter case, so it matches drivers 1, 3 and 4, whose monitor is spelled in
  // three different ways.
  ASSERT_EQ(drivers->FindForMonitor(TextArgument(text, L"lang MONITOR"), lang.Put()), S_OK);
  ASSERT_EQ(CountOf(lang.Get()), 3);
  const LONG sourcePositions[] = {1, 3, 4};
  // The result is a new collection, but it shares the item objects with the source and keeps their
  // relative order.
  for (LONG i = 0; i < 3; ++i)
    EXPECT_TRUE(SameObject(ItemAt<IOrvPDriverRead>(lang.Get(), i + 1).Get(),
                           ItemAt<IOrvPDriverRead>(drivers.Get(), sourcePositions[i]).Get()));
  EXPECT_EQ(CountOf(drivers.Get()), 4);  // the source is unchanged

  ComPtr<IOrvPDriversCollection> withoutMonitor;
  // An empty name selects the drivers that have no monitor. Only HPGL qualifies, since its null
  // monitor reads as an empty text.
  ASSERT_EQ(drivers->FindForMonitor(TextArgument(text, L""), withoutMonitor.Put()), S_OK);
  ASSERT_EQ(CountOf(withoutMonitor.Get()), 1);
  EXPECT_EQ(TextOf(ItemAt<IOrvPDriverRead>(withoutMonitor.Get(), 1).Get(), &IOrvPDriverRead::get_DriverName), L"HPGL");

  ComPtr<IOrvPPortsCollection> ports;
  root->get_Ports(ports.Put());
  ComPtr<IOrvPPortRead> lpt = ItemAt<IOrvPPortRead>(ports.Get(), 1);
  ComPtr<IOrvPPortsCollection> local;
  // An item can stand in for a name: the port's own monitor name, "Local Port", is used. It
  // matches LPT1: and COM1:, and the port passed in is itself part of the result.
  ASSERT_EQ(ports->FindForMonitor(ObjectArgument(lpt.Get()), local.Put()), S_OK);
  ASSERT_EQ(CountOf(local.Get()), 2);
  EXPECT_TRUE(SameObject(ItemAt<IOrvPPortRead>(local.Get(), 1).Get(), lpt.Get()));

  ComPtr<IOrvPPortsCollection> none;
  // No match is a success with an empty collection, unlike an argument that cannot be understood.
  ASSERT_EQ(ports->FindForMonitor(TextArgument(text, L"No Such Monitor"), none.Put()), S_OK);
  EXPECT_EQ(CountOf(none.Get()), 0);
}

TEST_F(SpoolerModelTest, FindForPrinterTakesANameOrAJobAndRefusesTheRest) {
  FakeSpooler spooler = OfficeSpooler();
  ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
  ComPtr<IOrvPJobsCollection> jobs;
  root->get_Jobs(jobs.Put());
  ASSERT_EQ(CountOf(jobs.Get()), 7);

  Bstr text;
  ComPtr<IOrvPJobsCollection> laser;
  ASSERT_EQ(jobs->FindForPrinter(TextArgument(text, L"LASER"), laser.Put()), S_OK);
  ASSERT_EQ(CountOf(laser.Get()), 2);
  EXPECT_EQ(NumberOf(ItemAt<IOrvPJobRead>(laser.Get(), 2).Get(), &IOrvPJobRead::get_JobId), 12);

  // Item 5 is job 23 of the Label queue. Passing it selects all the jobs of its printer, so the
  // count is 5.
  ComPtr<IOrvPJobRead> labelJob = ItemAt<IOrvPJobRead>(jobs.Get(), 5);
  ComPtr<IOrvPJobsCollection> label;
  ASSERT_EQ(jobs->FindForPrinter(ObjectArgument(labelJob.Get()), label.Put()), S_OK);
  EXPECT_EQ(CountOf(label.Get()), 5);

  ComPtr<IOrvPJobsCollection> plotter;
  ASSERT_EQ(jobs->FindForPrinter(TextArgument(text, L"Plotter"), plotter.Put()), S_OK);
  EXPECT_EQ(CountOf(plotter.Get()), 0);

  ComPtr<IOrvPJobsCollection> refused;
  // Arguments whose VARIANT type is neither a plain string nor an object are refused with
  // E_INVALIDARG, and the result pointer stays null.
  EXPECT_EQ(jobs->FindForPrinter(I4(1), refused.Put()), E_INVALIDARG);
  EXPECT_FALSE(refused);
  // A string passed by reference is refused as well, although it points at a valid name. The
  // string stays the test's property and is freed here.
  BSTR name = ::SysAllocString(L"Laser");
  VARIANT byReference;
  V_VT(&byReference) = VT_BSTR | VT_BYREF;
  V_BSTRREF(&byReference) = &name;
  EXPECT_EQ(jobs->FindForPrinter(byReference, refused.Put()), E_INVALIDARG);
  ::SysFreeString(name);
  VARIANT empty;
  ::VariantInit(&empty);
  EXPECT_EQ(jobs->FindForPrinter(empty, refused.Put()), E_INVALIDARG);

  ComPtr<IOrvPMonitorsCollection> monitors;
  root->get_Monitors(monitors.Put());
  ComPtr<IOrvPMonitorRead> monitor = ItemAt<IOrvPMonitorRead>(monitors.Get(), 1);
  // The VARIANT type is acceptable here, but a monitor does not name a printer. That gives E_FAIL,
  // and a null object is treated the same way.
  EXPECT_EQ(jobs->FindForPrinter(ObjectArgument(monitor.Get()), refused.Put()), E_FAIL);
  EXPECT_EQ(jobs->FindForPrinter(ObjectArgument(nullptr), refused.Put()), E_FAIL);
  EXPECT_FALSE(refused);
  EXPECT_EQ(jobs->FindForPrinter(TextArgument(text, L"Laser"), nullptr), E_POINTER);
}

// ---- builds ------------------------------------------------------------------------------

struct RecordCounts {
  LONG printers, jobs, drivers, monitors, ports, processors;
  // The defaulted comparison covers all six counts, so one EXPECT_EQ can check a whole snapshot.
  friend bool operator==(const RecordCounts&, const RecordCounts&) = default;
};

// The initialisers must follow the field order of RecordCounts; all fields are LONGs, so the
// compiler would not notice two of them being swapped.
RecordCounts CountsOf(IOrvSpoolerRead* root) {
  const SnapshotCollections all(root);
  return {CountOf(all.printers.Get()), CountOf(all.jobs.Get()),  CountOf(all.drivers.Get()),
          CountOf(all.monitors.Get()), CountOf(all.ports.Get()), CountOf(all.processors.Get())};
}

TEST_F(SpoolerModelTest, AnEmptySpoolerGivesEmptyCollectionsAndABlankDefault) {
  FakeSpooler spooler;
  ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
  ASSERT_TRUE(root);
  EXPECT_EQ(CountsOf(root.Get()), (RecordCounts{0, 0, 0, 0, 0, 0}));
  ComPtr<IOrvPrinterRead> defaultPrinter;
  // A completed run without a default printer still gives an item with empty texts, whereas a root
  // that was never built answers OLE_E_BLANK.
  ASSERT_EQ(root->GetDefaultPrinter(defaultPrinter.Put()), S_OK);
  ASSERT_TRUE(defaultPrinter);
  EXPECT_EQ(TextOf(defaultPrinter.Get(), &IOrvPrinterRead::get_PrinterName), L"");
  Bstr directory;
  EXPECT_EQ(root->GetPrinterDriverDirectory(directory.Put()), S_OK);
  EXPECT_EQ(directory.View(), L"");
  EXPECT_TRUE(spooler.opened.empty());  // no queued job, no queue opened
  // The eight progress values do not depend on how much was found: the office spooler's
  // asynchronous run below reports the same list.
  EXPECT_EQ(owner.progress, std::vector<LONG>({0, 15, 29, 44, 58, 72, 86, 100}));
  // A synchronous run returns its root through the request and raises no event for it.
  EXPECT_TRUE(owner.completions.empty());
}

// The tests below loop over this list, so an enumeration that is not in it goes untested by them.
constexpr Enumeration kEveryEnumeration[] = {Enumeration::Printers, Enumeration::Jobs,  Enumeration::Drivers,
                                             Enumeration::Monitors, Enumeration::Ports, Enumeration::Processors};

// More than the first buffer of any enumeration holds.
constexpr DWORD kBeyondFirstBuffer = 2 * kFirstEnumerationBytes;

constexpr RecordCounts kOfficeCounts{3, 7, 4, 2, 3, 2};

TEST_F(SpoolerModelTest, AFailingEnumerationLeavesOnlyItsCollectionEmpty) {
  struct Case {
    const char* label;
    CallFault fault;
    std::size_t calls;      // of the one enumeration
    std::size_t jobsCalls;  // of the two queues' enumerations: the second brings the size the first learned
  };
  // The jobs column follows from the two queues. When the grown call fails, the first queue makes
  // two calls and the second starts with the learned size and makes one, giving 3. When the need
  // keeps growing, the learned size is too small again, so both queues make two calls, giving 4. A
  // reported need of 0 leaves no size to grow to, so no second call is made.
  const Case cases[] = {
      {"the first call fits and fails", {.fittingCallFails = true}, 1, 2},
      {"a short first call reports 0 bytes", {.shortCallReportsZero = true, .unusedBytes = kBeyondFirstBuffer}, 1, 2},
      {"the grown call fails", {.fittingCallFails = true, .unusedBytes = kBeyondFirstBuffer}, 2, 3},
      {"the need grows again: no third call",
       {.unusedBytes = kBeyondFirstBuffer, .growthPerCall = kBeyondFirstBuffer},
       2,
       4},
  };
  for (const Case& c : cases) {
    for (Enumeration failing : kEveryEnumeration) {
      // A size learned in the previous round would let the first call fit and change the expected
      // number of calls.
      SnapshotEnumerationSizes().Forget();
      FakeSpooler spooler = OfficeSpooler();
      spooler.faults[failing] = c.fault;
      ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
      ASSERT_TRUE(root);
      const bool printersFail = failing == Enumeration::Printers;
      // Without printers there is no job total, so no job either.
      const RecordCounts expected{printersFail ? 0 : 3,
                                  printersFail || failing == Enumeration::Jobs ? 0 : 7,
                                  failing == Enumeration::Drivers ? 0 : 4,
                                  failing == Enumeration::Monitors ? 0 : 2,
                                  failing == Enumeration::Ports ? 0 : 3,
                                  failing == Enumeration::Processors ? 0 : 2};
      EXPECT_EQ(CountsOf(root.Get()), expected) << c.label << " " << static_cast<int>(failing);
      // The fake records the buffer size offered in each call, so the length of this list is the
      // number of calls.
      EXPECT_EQ(spooler.offered[failing].size(), failing == Enumeration::Jobs ? c.jobsCalls : c.calls) << c.label;
      EXPECT_EQ(spooler.openQueues, 0);  // every queue opened was closed
    }
  }
}

TEST_F(SpoolerModelTest, EachEnumerationIsOneCallWhenTheFirstBufferFits) {
  FakeSpooler spooler = OfficeSpooler();
  ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
  ASSERT_TRUE(root);
  EXPECT_EQ(CountsOf(root.Get()), kOfficeCounts);
  for (Enumeration kind : kEveryEnumeration) {
    // Only Laser and Label have queued jobs, so the jobs enumeration runs twice in a snapshot and
    // the others once.
    const std::size_t enumerations = kind == Enumeration::Jobs ? 2 : 1;
    EXPECT_EQ(spooler.offered[kind], std::vector<DWORD>(enumerations, kFirstEnumerationBytes))
        << static_cast<int>(kind);
  }
}

TEST_F(SpoolerModelTest, ATooSmallBufferGrowsOnceToTheReportedSizeWhichTheNextSnapshotBringsAtOnce) {
  for (Enumeration kind : kEveryEnumeration) {
    SnapshotEnumerationSizes().Forget();
    FakeSpooler spooler = OfficeSpooler();
    // The unused bytes raise the size the fake asks for above the first buffer without changing
    // the records, so the counts must come out as before.
    spooler.faults[kind] = {.unusedBytes = kBeyondFirstBuffer};
    ComPtr<IOrvSpoolerRead> first = Snapshot(spooler);
    ASSERT_TRUE(first);
    EXPECT_EQ(CountsOf(first.Get()), kOfficeCounts) << static_cast<int>(kind);
    // The first queue grows the jobs buffer; the second queue's call already brings it.
    const std::vector<DWORD>& calls = spooler.offered[kind];
    // Fatal, because the next lines read the first two entries.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], kFirstEnumerationBytes);
    // Copied by value because the list that calls refers to is cleared before the second snapshot,
    // while this size is still needed to judge that snapshot's buffers.
    const DWORD needed = calls[1];
    EXPECT_GT(needed, kBeyondFirstBuffer);
    if (kind == Enumeration::Jobs) {
      ASSERT_EQ(calls.size(), 3u);
      EXPECT_GE(calls[2], needed);
    } else {
      EXPECT_EQ(calls.size(), 2u);
    }
    // From here on only the second snapshot's calls are recorded. The remembered sizes are
    // deliberately kept, so each call should start at the learned size or above and none should
    // have to be repeated.
    spooler.offered.clear();
    ComPtr<IOrvSpoolerRead> second = Snapshot(spooler);
    ASSERT_TRUE(second);
    EXPECT_EQ(CountsOf(second.Get()), kOfficeCounts) << static_cast<int>(kind);
    const std::size_t enumerations = kind == Enumeration::Jobs ? 2 : 1;
    ASSERT_EQ(spooler.offered[kind].size(), enumerations) << static_cast<int>(kind);
    for (DWORD size : spooler.offered[kind]) EXPECT_GE(size, needed);
  }
}

// Printers whose level-2 records take about 460 bytes each, texts and device mode included.
FakeSpooler SpoolerWithPrinters(DWORD count) {
  FakeSpooler spooler;
  const std::string comment(150, 'c');
  for (DWORD n = 0; n < count; ++n) {
    char name[32];
    // The number is padded to at least five digits, so printer 42 is "Bench 00042". Even the
    // largest DWORD, with ten digits, fits the 32-byte buffer.
    std::snprintf(name, sizeof name, "Bench %05lu", static_cast<unsigned long>(n));
    // The job count is 0 for every printer, so a snapshot of this spooler has no jobs to read.
    spooler.printers.push_back(
        {std::string(name), "FILE:"s, "Calvix Test PostScript"s, "winprint"s, comment, WORD{0x0100}, 0});
  }
  return spooler;
}

TEST_F(SpoolerModelTest, AFreshProcessEnumeratesManyPrintersInOneCallSizedByTheRegistryCount) {
  struct Case {
    const char* label;
    DWORD printers;
    std::optional<DWORD> registered;  // nullopt: the registry lists every printer
    std::size_t calls;
  };
  // At about 460 bytes a record, 5,000 printers need roughly 2.3 million bytes. A first buffer
  // sized for all registered printers holds that in one call. With 0 or 1,000 registered the first
  // call is too short, and the second uses the size the spooler reported. In all five cases every
  // printer is delivered.
  const Case cases[] = {
      {"2,400 printers", 2400, std::nullopt, 1},
      {"5,000 printers", 5000, std::nullopt, 1},
      {"20,000 printers", 20000, std::nullopt, 1},
      {"the registry cannot be read: the buffer grows once", 5000, 0, 2},
      {"the registry lists fewer: the buffer grows once", 5000, 1000, 2},
  };
  for (const Case& c : cases) {
    // Each case has to start without a remembered size, or the buffer learned from an earlier,
    // larger case would hide a wrong estimate.
    SnapshotEnumerationSizes().Forget();
    FakeSpooler spooler = SpoolerWithPrinters(c.printers);
    spooler.registeredPrinters = c.registered;
    ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
    ASSERT_TRUE(root) << c.label;
    EXPECT_EQ(CountsOf(root.Get()), (RecordCounts{static_cast<LONG>(c.printers), 0, 0, 0, 0, 0})) << c.label;
    const std::vector<DWORD>& calls = spooler.offered[Enumeration::Printers];
    EXPECT_EQ(calls.size(), c.calls) << c.label;
  }
}

TEST_F(SpoolerModelTest, TheFirstPrinterCallIsNoLargerThanTheLargestFirstCall) {
  FakeSpooler spooler = OfficeSpooler();
  // The registry count is only an estimate: it claims a million printers while the spooler returns
  // three. The estimate is capped at kLargestRememberedBytes, and the result still holds exactly
  // the records returned.
  spooler.registeredPrinters = 1'000'000;
  ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
  ASSERT_TRUE(root);
  EXPECT_EQ(CountsOf(root.Get()), kOfficeCounts);
  EXPECT_EQ(spooler.offered[Enumeration::Printers], std::vector<DWORD>({kLargestRememberedBytes}));
}

TEST_F(SpoolerModelTest, PrinterEnumerationFlagsFollowThePlatform) {
  for (bool nt : {true, false}) {
    FakeSpooler spooler = OfficeSpooler();
    spooler.nt = nt;
    // Outside NT the default printer is taken from these records, so one is supplied for both
    // platforms.
    spooler.defaultRecords = {spooler.printers[2]};
    Snapshot(spooler);
    ASSERT_FALSE(spooler.printerFlags.empty());
    // Only the first recorded flags are compared; they belong to the enumeration that fills the
    // printers collection.
    EXPECT_EQ(spooler.printerFlags.front(),
              nt ? DWORD{PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS} : DWORD{PRINTER_ENUM_LOCAL});
    EXPECT_EQ(spooler.monitorLevels.front(), nt ? 2u : 1u);
  }
}

TEST_F(SpoolerModelTest, JobsComeFromEveryQueueAskingForAtMostTheJobTotal) {
  FakeSpooler spooler = OfficeSpooler();
  Snapshot(spooler);
  // Plotter is missing because its record reports no jobs, so its queue is not opened.
  EXPECT_EQ(spooler.opened, std::vector<std::string>({"Laser", "Label"}));
  // Each queue is asked for up to 7 jobs, the total over all printers, and not for its own 2 or 5.
  EXPECT_EQ(spooler.jobCountsAsked, std::vector<DWORD>({7, 7}));  // one call per queue
  EXPECT_EQ(spooler.openQueues, 0);
}

TEST_F(SpoolerModelTest, OnNtTheDefaultPrinterIsTheCollectionsOwnItem) {
  FakeSpooler spooler = OfficeSpooler();  // the query answers "LASER" for "Laser"
  ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
  ComPtr<IOrvPrinterRead> defaultPrinter;
  ASSERT_EQ(root->GetDefaultPrinter(defaultPrinter.Put()), S_OK);
  ComPtr<IOrvPrintersCollection> printers;
  root->get_Printers(printers.Put());
  // The default is the very object in the collection, found through its name in a different letter
  // case, so no second item is built for it.
  EXPECT_TRUE(SameObject(defaultPrinter.Get(), ItemAt<IOrvPrinterRead>(printers.Get(), 1).Get()));

  // A default name that matches no listed printer gives a blank item and S_OK, and so does a
  // missing collection.
  spooler.defaultName = "Gone"s;
  ComPtr<IOrvPrinterRead> blank;
  ASSERT_EQ(BuildDefaultPrinter(spooler, blank, printers.Get(), true), S_OK);
  EXPECT_EQ(TextOf(blank.Get(), &IOrvPrinterRead::get_PrinterName), L"");
  ASSERT_EQ(BuildDefaultPrinter(spooler, blank, nullptr, true), S_OK);  // no collection to look in
  EXPECT_EQ(TextOf(blank.Get(), &IOrvPrinterRead::get_PrinterName), L"");
}

TEST_F(SpoolerModelTest, ElsewhereTheDefaultPrinterIsASeparateItemFromTheFirstDefaultRecord) {
  FakeSpooler spooler = OfficeSpooler();
  spooler.nt = false;
  spooler.defaultRecords = {spooler.printers[2], spooler.printers[0]};  // two: the first is used
  ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
  ComPtr<IOrvPrinterRead> defaultPrinter;
  ASSERT_EQ(root->GetDefaultPrinter(defaultPrinter.Put()), S_OK);
  ComPtr<IOrvPrintersCollection> printers;
  root->get_Printers(printers.Put());
  ComPtr<IOrvPrinterRead> listed = ItemAt<IOrvPrinterRead>(printers.Get(), 3);
  // The default item is built from its own record, so it is a distinct object although it
  // describes the same printer as item 3. The checks that follow show that its contents are
  // complete, job count and driver version included.
  EXPECT_FALSE(SameObject(defaultPrinter.Get(), listed.Get()));
  EXPECT_EQ(TextOf(defaultPrinter.Get(), &IOrvPrinterRead::get_PrinterName), L"Label");
  EXPECT_EQ(NumberOf(defaultPrinter.Get(), &IOrvPrinterRead::get_NumberOfJobs), 5);
  auto* versioned = static_cast<IOrvPrinterReadVersion*>(defaultPrinter.Get());
  EXPECT_EQ(TextOf(versioned, &IOrvPrinterReadVersion::get_DriverVersion), L"10.15");

  // Without any default record the build still succeeds and gives a blank item, even though a
  // filled printers collection is passed in.
  spooler.defaultRecords.clear();
  ComPtr<IOrvPrinterRead> blank;
  ASSERT_EQ(BuildDefaultPrinter(spooler, blank, printers.Get(), false), S_OK);
  EXPECT_EQ(TextOf(blank.Get(), &IOrvPrinterRead::get_PrinterName), L"");
}

// ---- the root and the run ----------------------------------------------------------------

TEST_F(SpoolerModelTest, TheRootHandsOutItsOwnCollections) {
  FakeSpooler spooler = OfficeSpooler();
  ComPtr<IOrvSpoolerRead> root = Snapshot(spooler);
  ComPtr<IOrvPrintersCollection> first, second;
  ASSERT_EQ(root->get_Printers(first.Put()), S_OK);
  ASSERT_EQ(root->get_Printers(second.Put()), S_OK);
  // Repeated calls return the same collection; it is not rebuilt for each caller.
  EXPECT_EQ(first.Get(), second.Get());
  // Dropping the callers' references must not destroy the collection, because the root keeps one
  // of its own. The next read finds all three printers again.
  first.Reset();
  second.Reset();
  ComPtr<IOrvPrintersCollection> again;
  root->get_Printers(again.Put());
  EXPECT_EQ(CountOf(again.Get()), 3);
  Bstr directory;
  ASSERT_EQ(root->GetPrinterDriverDirectory(directory.Put()), S_OK);
  EXPECT_EQ(directory.View(), L"C:\\windows\\system32\\spool\\drivers\\w32x86");
  Variant capabilities;
  EXPECT_EQ(root->GetDeviceCapabilities(I4(1), capabilities.Put()), E_NOTIMPL);
  // The unimplemented call leaves the result empty, so there is nothing for a caller to release.
  EXPECT_EQ(capabilities.Type(), VT_EMPTY);
  EXPECT_EQ(root->get_Printers(nullptr), E_POINTER);
}

TEST_F(SpoolerModelTest, AnUnbuiltRootAnswersItsEmptyFieldsWithABlankStatus) {
  // Creates the root without a run, so none of its collections has been set.
  ComPtr<com::ComObject<CSpoolerRead>> root;
  ASSERT_EQ(com::MakeObject<CSpoolerRead>(root), S_OK);
  ComPtr<IOrvPrintersCollection> printers;
  EXPECT_EQ(root->get_Printers(printers.Put()), OLE_E_BLANK);
  EXPECT_FALSE(printers);
  ComPtr<IOrvPPortsCollection> ports;
  EXPECT_EQ(root->get_Ports(ports.Put()), OLE_E_BLANK);
  ComPtr<IOrvPrinterRead> defaultPrinter;
  EXPECT_EQ(root->GetDefaultPrinter(defaultPrinter.Put()), OLE_E_BLANK);
  EXPECT_FALSE(defaultPrinter);
  Bstr directory;
  // The directory is a text and not an object, so the unbuilt root answers it with S_OK and an
  // empty string where the object getters return OLE_E_BLANK.
  EXPECT_EQ(root->GetPrinterDriverDirectory(directory.Put()), S_OK);
  EXPECT_EQ(directory.View(), L"");
}

TEST_F(SpoolerModelTest, AnAsynchronousRunEndsWithTheRootAsItsLastEvent) {
  FakeSpooler spooler = OfficeSpooler();
  SnapshotRequest request;
  request.owner = &owner;
  request.async = true;
  request.spooler = &spooler;
  EXPECT_EQ(SpoolerQueryThread(request), kSnapshotComplete);
  // An asynchronous run does not fill the request's result; the root reaches the owner only as an
  // event.
  EXPECT_FALSE(request.result);
  EXPECT_EQ(owner.progress, std::vector<LONG>({0, 15, 29, 44, 58, 72, 86, 100}));
  ASSERT_EQ(owner.completions.size(), 1u);
  ComPtr<IOrvSpoolerRead> root;
  // The event carries a plain IDispatch, so the root interface has to be queried from it before
  // the collections can be read.
  ASSERT_EQ(owner.completions[0].As(root), S_OK);
  ComPtr<IOrvPrintersCollection> printers;
  ASSERT_EQ(root->get_Printers(printers.Put()), S_OK);
  EXPECT_EQ(CountOf(printers.Get()), 3);
}

}  // namespace
}  // namespace calvix::test
