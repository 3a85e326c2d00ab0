// White box: the administration members over a substituted spooler, and SpoolerEnum's
// asynchronous workers over a spooler the test can hold in the middle of a build.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "EventSink.h"
#include "FakeSpooler.h"
#include "com/Module.h"
#include "platform/Bstr.h"
#include "platform/Handles.h"
#include "spooler/SpoolerItems.h"
#include "spooler/PrinterAdmin.h"
#include "spooler/SpoolerEnum.h"
#include "spooler/SpoolerEvents.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
using namespace calvix::spooler;
namespace {

using namespace std::string_literals;

class SpoolerAdminModelTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    spooler.queues = {{"Laser", {}}, {"Plotter", {}}};
  }
  FakeSpooler spooler;
};

// Owns whatever a case's argument refers to.
struct Argument {
  Variant value;
  Bstr text;
  ComPtr<IDispatch> object;
};

// The whole text, zero characters included.
Argument TextArgument(std::wstring_view text) {
  Argument a;
  a.text = Bstr(text);
  V_VT(a.value.Get()) = VT_BSTR;
  V_BSTR(a.value.Get()) = a.text.Detach();
  return a;
}

// Null gives a null string.
Argument TextArgument(const wchar_t* text) {
  if (text) return TextArgument(std::wstring_view(text));
  Argument a;
  V_VT(a.value.Get()) = VT_BSTR;
  V_BSTR(a.value.Get()) = nullptr;
  return a;
}

Argument NumberArgument(LONG n) {
  Argument a;
  V_VT(a.value.Get()) = VT_I4;
  V_I4(a.value.Get()) = n;
  return a;
}

// Clearing a by-reference variant leaves what it refers to alone.
Argument TextByReference(BSTR* text) {
  Argument a;
  V_VT(a.value.Get()) = VT_BSTR | VT_BYREF;
  V_BSTRREF(a.value.Get()) = text;
  return a;
}

Argument ObjectArgument(ComPtr<IDispatch> object) {
  Argument a;
  a.object = std::move(object);
  V_VT(a.value.Get()) = VT_DISPATCH;
  V_DISPATCH(a.value.Get()) = a.object.Get();
  if (a.object) a.object->AddRef();
  return a;
}

ComPtr<IDispatch> PrinterObject(std::string name) {
  PrinterItemFields fields;
  fields.printerName = std::move(name);
  ComPtr<IOrvPrinterRead> printer;
  EXPECT_EQ(CreatePrinterItem(fields, printer), S_OK);
  return ComPtr<IDispatch>(printer.Get());
}

TEST_F(SpoolerAdminModelTest, ThePrinterArgumentIsAStringOrAPrinterObjectAndNothingElse) {
  Bstr referenced(L"Laser");
  BSTR referencedText = referenced.Get();
  struct Case {
    const char* label;
    Argument argument;
    HRESULT status;
    std::string name;
  };
  Case cases[] = {
      {"string", TextArgument(L"Laser"), S_OK, "Laser"},
      {"null string", TextArgument(nullptr), S_OK, ""},
      {"printer object", ObjectArgument(PrinterObject("Plotter")), S_OK, "Plotter"},
      {"number", NumberArgument(1), E_INVALIDARG, ""},
      {"string by reference", TextByReference(&referencedText), E_INVALIDARG, ""},
      {"no object", ObjectArgument(nullptr), E_INVALIDARG, ""},
      {"object that is no printer", ObjectArgument(CreateByProgId(L"Vandrel.OrvPJobRead")), E_NOINTERFACE, ""},
      {"empty", Argument{}, E_INVALIDARG, ""},
  };
  for (Case& c : cases) {
    std::string name = "stale";
    EXPECT_EQ(ResolvePrinterName(*c.argument.value.Get(), name), c.status) << c.label;
    if (SUCCEEDED(c.status)) {
      EXPECT_EQ(name, c.name) << c.label;
    }
  }
}

TEST_F(SpoolerAdminModelTest, TheDefaultPrinterIsSetByTheSpoolerOnNtAndByTheProfileElsewhere) {
  spooler.nt = true;
  EXPECT_EQ(SetDefaultPrinterOn(spooler, *TextArgument(L"No Such Printer").value.Get()), S_OK);
  EXPECT_EQ(spooler.defaultsSet, std::vector<std::string>{"No Such Printer"});
  EXPECT_TRUE(spooler.profileWrites.empty());
  EXPECT_TRUE(spooler.opened.empty());

  spooler.nt = false;
  spooler.defaultsSet.clear();
  EXPECT_EQ(SetDefaultPrinterOn(spooler, *ObjectArgument(PrinterObject("Laser")).value.Get()), S_OK);
  EXPECT_TRUE(spooler.defaultsSet.empty());
  EXPECT_EQ(spooler.profileWrites, std::vector<std::string>{"Windows|Device|Laser"});
  EXPECT_EQ(spooler.broadcasts, std::vector<std::string>{"0xffff 0x1a 0 Windows"});

  spooler.profileWrites.clear();
  spooler.broadcasts.clear();
  EXPECT_EQ(SetDefaultPrinterOn(spooler, *NumberArgument(3).value.Get()), E_INVALIDARG);
  // A line break in the name would add lines of its own to the profile.
  for (const wchar_t* name : {L"Laser\r\n[Security]\r\nAdmin=yes", L"Laser\nx", L"Laser\r"})
    EXPECT_EQ(SetDefaultPrinterOn(spooler, *TextArgument(name).value.Get()), E_INVALIDARG);
  EXPECT_TRUE(spooler.profileWrites.empty());
  EXPECT_TRUE(spooler.broadcasts.empty());
}

TEST_F(SpoolerAdminModelTest, RemovingAndClearingFollowTheirFailureTables) {
  struct Case {
    const char* label;
    Argument argument;
    DWORD deleteError;
    HRESULT removeStatus;
    std::vector<std::string> deleted;
    std::vector<std::string> aborted;
  };
  Case cases[] = {
      {"by name", TextArgument(L"Laser"), 0, S_OK, {"Laser"}, {"Laser"}},
      {"by object", ObjectArgument(PrinterObject("Plotter")), 0, S_OK, {"Plotter"}, {"Plotter"}},
      {"refused by the spooler", TextArgument(L"Laser"), ERROR_ACCESS_DENIED, S_OK, {}, {"Laser"}},
      {"unknown printer", TextArgument(L"Nowhere"), 0, E_FAIL, {}, {}},
      {"number", NumberArgument(7), 0, E_FAIL, {}, {}},
  };
  for (Case& c : cases) {
    FakeSpooler fake;
    fake.queues = spooler.queues;
    fake.deleteError = c.deleteError;
    EXPECT_EQ(RemovePrinterOn(fake, *c.argument.value.Get()), c.removeStatus) << c.label;
    EXPECT_EQ(ClearPrintQueueOn(fake, *c.argument.value.Get()), S_OK) << c.label;
    EXPECT_EQ(fake.deleted, c.deleted) << c.label;
    EXPECT_EQ(fake.aborted, c.aborted) << c.label;
    EXPECT_EQ(fake.openQueues, 0) << c.label;  // every handle closed again
    for (DWORD access : fake.openAccess) EXPECT_EQ(access, static_cast<DWORD>(PRINTER_ALL_ACCESS)) << c.label;
  }
}

TEST_F(SpoolerAdminModelTest, AddingFillsOnlyTheFourNamesAndRefusesTextLongerThanItsField) {
  Bstr name(L"New Printer"), port(L"FILE:"), driver(L"PS Driver"), processor(L"winprint");
  EXPECT_EQ(AddPrinterOn(spooler, name.Get(), port.Get(), driver.Get(), processor.Get()), S_OK);
  ASSERT_EQ(spooler.added.size(), 1u);
  const FakeSpooler::AddedPrinter& added = spooler.added[0];
  EXPECT_EQ(added.server, "<null>");
  EXPECT_EQ(added.level, 2u);
  EXPECT_EQ(added.name + "|" + added.port + "|" + added.driver + "|" + added.processor,
            "New Printer|FILE:|PS Driver|winprint");
  EXPECT_TRUE(added.restIsBlank);
  EXPECT_EQ(spooler.addedHandlesOpen, 0);

  // A refusal is not reported; null strings are empty names.
  spooler.addRefused = true;
  EXPECT_EQ(AddPrinterOn(spooler, nullptr, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(spooler.added.size(), 2u);
  EXPECT_EQ(spooler.added[1].name + spooler.added[1].port + spooler.added[1].driver + spooler.added[1].processor, "");

  const std::wstring fits(kPrinterFieldBytes - 1, L'p'), tooLong(kPrinterFieldBytes, L'p');
  Bstr longest{std::wstring_view(fits)}, over{std::wstring_view(tooLong)};
  spooler.added.clear();
  EXPECT_EQ(AddPrinterOn(spooler, longest.Get(), longest.Get(), longest.Get(), longest.Get()), S_OK);
  ASSERT_EQ(spooler.added.size(), 1u);
  EXPECT_EQ(spooler.added[0].name.size(), fits.size());
  for (int position = 0; position < 4; ++position) {
    BSTR args[4] = {name.Get(), port.Get(), driver.Get(), processor.Get()};
    args[position] = over.Get();
    EXPECT_EQ(AddPrinterOn(spooler, args[0], args[1], args[2], args[3]), E_INVALIDARG) << position;
  }
  EXPECT_EQ(spooler.added.size(), 1u);
}

// A name holding a zero character, or longer than the spooler calls take, is refused before
// any spooler call by every member: the spooler would read it only up to the zero, or wrap it
// at 65,536 characters, and act on another printer than the one named.
TEST_F(SpoolerAdminModelTest, NamesTheSpoolerWouldMisreadAreRefusedBeforeAnySpoolerCall) {
  const std::string longest(kPrinterNameMaxBytes, 'p');
  struct Case {
    const char* label;
    std::string name;  // ASCII: the same in every code page
  };
  const Case cases[] = {
      {"a zero inside", "Laser\0Plotter"s},
      {"a zero at the end", "Laser\0"s},
      {"one byte over the limit", longest + "p"},
      {"32,767 characters", std::string(32767, 'p')},
      {"wrapped at 65,536 to Laser", "Laser" + std::string(65536, 'x')},
  };
  Bstr port(L"FILE:"), driver(L"PS Driver"), processor(L"winprint");
  for (const Case& c : cases) {
    const std::wstring wide(c.name.begin(), c.name.end());
    Bstr text{std::wstring_view(wide)};
    for (bool nt : {true, false}) {
      FakeSpooler fake;
      fake.nt = nt;
      fake.queues = spooler.queues;
      Argument byName = TextArgument(wide);
      Argument byObject = ObjectArgument(PrinterObject(c.name));
      for (const Argument* argument : {&byName, &byObject}) {
        const VARIANT& printer = *argument->value.Get();
        EXPECT_EQ(SetDefaultPrinterOn(fake, printer), E_INVALIDARG) << c.label;
        EXPECT_EQ(RemovePrinterOn(fake, printer), E_INVALIDARG) << c.label;
        EXPECT_EQ(ClearPrintQueueOn(fake, printer), E_INVALIDARG) << c.label;
      }
      for (int position = 0; position < 4; ++position) {
        BSTR args[4] = {text.Get(), port.Get(), driver.Get(), processor.Get()};
        std::swap(args[0], args[position]);
        EXPECT_EQ(AddPrinterOn(fake, args[0], args[1], args[2], args[3]), E_INVALIDARG) << c.label << position;
      }
      EXPECT_TRUE(fake.opened.empty()) << c.label;
      EXPECT_TRUE(fake.defaultsSet.empty()) << c.label;
      EXPECT_TRUE(fake.profileWrites.empty()) << c.label;
      EXPECT_TRUE(fake.broadcasts.empty()) << c.label;
      EXPECT_TRUE(fake.added.empty()) << c.label;
    }
  }

  // The longest name allowed reaches the spooler whole.
  const Argument printer = TextArgument(std::wstring(longest.begin(), longest.end()));
  EXPECT_EQ(SetDefaultPrinterOn(spooler, *printer.value.Get()), S_OK);
  EXPECT_EQ(RemovePrinterOn(spooler, *printer.value.Get()), E_FAIL);  // no such printer
  EXPECT_EQ(ClearPrintQueueOn(spooler, *printer.value.Get()), S_OK);
  EXPECT_EQ(spooler.defaultsSet, std::vector<std::string>{longest});
  EXPECT_EQ(spooler.opened, (std::vector<std::string>{longest, longest}));
}

// ---- asynchronous workers over a spooler held mid-build ------------------------------------

class SpoolerWorkerTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    baseline = com::Module().GetLockCount();
    spooler.queues = {{"Laser", {}}};
    spooler.printers = {{"Laser"s, "LPT1:"s, "PS"s, "winprint"s, std::nullopt, std::nullopt, 0}};
    ASSERT_EQ(com::MakeObject<CSpoolerEnum>(object), S_OK);
    object->UseSpooler(spooler);
  }
  void WaitForEveryWorker() {
    PumpUntil([&] { return com::Module().GetLockCount() == baseline; });
  }
  LONG baseline = 0;
  FakeSpooler spooler;
  ComPtr<com::ComObject<CSpoolerEnum>> object;
  EventLog log;
};

TEST_F(SpoolerWorkerTest, AnObjectReleasedWhileItsWorkerBuildsRaisesNothingMore) {
  UniqueHandle building(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle resume(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  bool held = false;
  spooler.beforeEnumPrinters = [&] {
    if (std::exchange(held, true)) return;
    ::SetEvent(building.Get());
    ::WaitForSingleObject(resume.Get(), INFINITE);
  };
  ComPtr<EventSink> sink = EventSink::Make("a", log);
  DWORD cookie = 0;
  ASSERT_EQ(object->Advise(sink.Get(), &cookie), S_OK);
  ASSERT_EQ(object->GetSnapshotAsync(), S_OK);
  PumpUntil([&] { return ::WaitForSingleObject(building.Get(), 0) == WAIT_OBJECT_0; });
  object.Reset();  // the worker is inside the printers build
  ::SetEvent(resume.Get());
  WaitForEveryWorker();
  EXPECT_EQ(ProgressOf(log, "a"), std::vector<LONG>{0});
  EXPECT_TRUE(SnapshotsOf(log, "a").empty());
}

TEST_F(SpoolerWorkerTest, TheParkedWorkerLeavesWhenTheObjectGoes) {
  ComPtr<EventSink> sink = EventSink::Make("a", log);
  DWORD cookie = 0;
  ASSERT_EQ(object->Advise(sink.Get(), &cookie), S_OK);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(object->GetSnapshotAsync(), S_OK);
  PumpUntil([&] { return SnapshotsOf(log, "a").size() == 3; });
  EXPECT_EQ(ProgressOf(log, "a").size(), 24u);
  log.clear();
  EXPECT_GT(com::Module().GetLockCount(), baseline);  // parked, keeping the server loaded
  object.Reset();
  WaitForEveryWorker();
}

// The threads this process has now.
std::size_t ThreadsOfThisProcess() {
  UniqueHandle list(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  EXPECT_TRUE(list);
  if (!list) return 0;
  std::size_t threads = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(list.Get(), &entry); more; more = ::Thread32Next(list.Get(), &entry))
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++threads;
  return threads;
}

// The names of a snapshot's printers, read through its dispatch interface.
std::wstring PrinterNamesOf(IDispatch* snapshot) {
  CallResult printers = Call(snapshot, L"Printers");
  if (printers.value.Type() != VT_DISPATCH) return L"<no printers: " + std::to_wstring(printers.hr) + L">";
  IDispatch* collection = V_DISPATCH(printers.value.Get());
  CallResult count = Call(collection, L"Count");
  if (count.value.Type() != VT_I4) return L"<no count>";
  std::wstring names;
  for (LONG i = 1; i <= V_I4(count.value.Get()); ++i) {
    CallResult item = Call(collection, L"Item", {I4(i)});
    if (item.value.Type() != VT_DISPATCH) return L"<no item>";
    names += ToText(*Call(V_DISPATCH(item.value.Get()), L"PrinterName").value.Get()) + L";";
  }
  return names;
}

// One long-lived object may take any number of asynchronous snapshots in a row: the runs
// never pile up threads, and every snapshot delivered stays readable until the object goes,
// through this apartment's proxies too.
TEST_F(SpoolerWorkerTest, TenThousandAsynchronousSnapshotsInARowKeepTheThreadsFewAndEverySnapshotReadable) {
  // The first snapshot reaches this apartment through a proxy into the worker's apartment.
  ComPtr<EventSink> apartmentSink = EventSink::Make("apartment", log);
  DWORD cookie = 0;
  ASSERT_EQ(object->Advise(apartmentSink.Get(), &cookie), S_OK);
  ASSERT_EQ(object->GetSnapshotAsync(), S_OK);
  PumpUntil([&] { return SnapshotsOf(log, "apartment").size() == 1; });
  ASSERT_EQ(object->Unadvise(cookie), S_OK);
  ComPtr<IDispatch> early = SnapshotsOf(log, "apartment").front();
  log.clear();

  // The rest go to a free-threaded sink, called on the raising thread itself: the runs then
  // cost no calls across apartments.
  constexpr int kRuns = 10000;
  EventLog direct;
  std::atomic<int> delivered{0};
  ComPtr<EventSink> sink = EventSink::MakeFreeThreaded("direct", direct);
  ASSERT_TRUE(sink);
  sink->onEvent = [&](const ReceivedEvent& event) {
    if (event.type == VT_DISPATCH) ++delivered;
  };
  ASSERT_EQ(object->Advise(sink.Get(), &cookie), S_OK);

  const std::size_t threadsBefore = ThreadsOfThisProcess();
  std::size_t peak = threadsBefore;
  HRESULT refused = S_OK;
  int accepted = 0;
  while (accepted < kRuns) {
    refused = object->GetSnapshotAsync();
    if (FAILED(refused)) break;
    if (++accepted % 50 == 0) peak = std::max(peak, ThreadsOfThisProcess());
  }
  EXPECT_EQ(refused, S_OK) << "asynchronous snapshot " << accepted + 1 << " of the object";
  // Every accepted run delivers its snapshot; after that no event arrives any more.
  PumpUntil([&] { return delivered.load() >= accepted; });
  peak = std::max(peak, ThreadsOfThisProcess());
  EXPECT_LE(peak, threadsBefore + 2) << "threads before the runs: " << threadsBefore;

  std::vector<ComPtr<IDispatch>> snapshots = SnapshotsOf(direct, "direct");
  EXPECT_EQ(snapshots.size(), static_cast<std::size_t>(accepted));
  EXPECT_EQ(ProgressOf(direct, "direct").size(), static_cast<std::size_t>(accepted) * 8);
  if (accepted == kRuns) {
    EXPECT_EQ(PrinterNamesOf(snapshots.front().Get()), L"Laser;");
    EXPECT_EQ(PrinterNamesOf(snapshots.back().Get()), L"Laser;");
    EXPECT_EQ(PrinterNamesOf(early.Get()), L"Laser;");  // after the last one, through its proxy
  }
  EXPECT_EQ(object->Unadvise(cookie), S_OK);
  sink->onEvent = nullptr;
  // Once the snapshots and the object are gone, so is every run's thread.
  early.Reset();
  snapshots.clear();
  direct.clear();
  object.Reset();
  WaitForEveryWorker();
}

// Every object makes its own named wait event, named after the creator thread and the
// wait object, so that no two live objects share one.
TEST(SpoolerEventSourceTest, EachObjectMakesANamedWaitEventOfItsOwn) {
  std::shared_ptr<SpoolerEventSource> first, second;
  ASSERT_EQ(SpoolerEventSource::Create(first), S_OK);
  ASSERT_EQ(SpoolerEventSource::Create(second), S_OK);
  for (const auto& source : {first, second}) {
    char name[64];
    std::snprintf(name, sizeof name, "EVENT_WAIT_%lu_%d", ::GetCurrentThreadId(),
                  static_cast<int>(reinterpret_cast<INT_PTR>(source.get())));
    UniqueHandle opened(::OpenEventA(SYNCHRONIZE, FALSE, name));
    EXPECT_TRUE(opened) << name;
    // Not signalled until the owner goes; then released for good.
    EXPECT_EQ(::WaitForSingleObject(opened.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << name;
    source->Close();
    EXPECT_EQ(::WaitForSingleObject(opened.Get(), 0), static_cast<DWORD>(WAIT_OBJECT_0)) << name;
  }
}

}  // namespace
}  // namespace calvix::test
