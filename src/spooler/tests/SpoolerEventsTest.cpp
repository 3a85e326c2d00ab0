// SpoolerEnum's events through the registered server: a native sink in the test's
// single-threaded apartment receives what the asynchronous worker raises in the
// multithreaded apartment, and what a synchronous snapshot raises on the caller's thread.
#include <ocidl.h>
#include <olectl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/AutomationOwners.h"
#include "EventSink.h"
#include "platform/Handles.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

const std::vector<LONG> kProgress = {0, 15, 29, 44, 58, 72, 86, 100};

class SpoolerEventsTest : public ComTest {
 protected:
  // Every object of the test is gone and every worker has ended when the library may unload.
  void WaitForEveryWorker() {
    PumpUntil([&] { return library.CanUnloadNow() == S_OK; });
  }
  LONG PrinterCount(IDispatch* snapshot) {
    CallResult printers = Call(snapshot, L"Printers");
    EXPECT_EQ(printers.hr, S_OK);
    if (printers.value.Type() != VT_DISPATCH) return -1;
    CallResult count = Call(V_DISPATCH(printers.value.Get()), L"Count");
    return count.value.Type() == VT_I4 ? V_I4(count.value.Get()) : -1;
  }
  // A SpoolerEnum whose one asynchronous run has delivered its snapshot to sink, its only sink.
  ComPtr<IDispatch> SpoolerAfterOneAsyncRun(EventSink* sink, const std::string& label) {
    ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
    EXPECT_TRUE(spooler);
    if (!spooler) return {};
    const DWORD cookie = Connect(spooler.Get(), sink);
    const HRESULT started = Call(spooler.Get(), L"GetSnapshotAsync").hr;
    EXPECT_EQ(cookie, 1u);
    EXPECT_EQ(started, S_OK);
    if (cookie != 1 || started != S_OK) return {};
    PumpUntil([&] { return !SnapshotsOf(log, label).empty(); });
    return spooler;
  }
  CalvixLibrary library;
  EventLog log;
};

bool SnapshotArrived(const EventLog& log, const std::string& sink) { return !SnapshotsOf(log, sink).empty(); }

// Whether marshalling the object within the process hands over the object itself, as the
// free-threaded marshaler does ({0000033A-0000-0000-C000-000000000046}), rather than a proxy.
bool MarshalsItself(IUnknown* object) {
  constexpr GUID kInProcFreeMarshaler = {0x0000033A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  ComPtr<IMarshal> marshal;
  if (FAILED(object->QueryInterface(IID_IMarshal, marshal.PutVoid())) || !marshal) return false;
  CLSID unmarshaler{};
  if (FAILED(marshal->GetUnmarshalClass(IID_IDispatch, object, MSHCTX_INPROC, nullptr, MSHLFLAGS_NORMAL, &unmarshaler)))
    return false;
  return unmarshaler == kInProcFreeMarshaler;
}

// The root, each of its collections and an item of each object collection.
std::vector<ComPtr<IDispatch>> SnapshotObjects(IDispatch* root) {
  std::vector<ComPtr<IDispatch>> objects{ComPtr<IDispatch>(root)};
  for (const wchar_t* name : {L"Printers", L"Jobs", L"Drivers", L"Monitors", L"Ports", L"PrintProcessors"}) {
    CallResult collection = Call(root, name);
    if (collection.value.Type() != VT_DISPATCH) continue;
    IDispatch* held = V_DISPATCH(collection.value.Get());
    objects.emplace_back(held);
    CallResult first = Call(held, L"Item", {I4(1)});
    if (first.value.Type() == VT_DISPATCH) objects.emplace_back(V_DISPATCH(first.value.Get()));
  }
  return objects;
}

TEST_F(SpoolerEventsTest, OneAsynchronousRunRaisesEightProgressValuesThenTheSnapshot) {
  ASSERT_TRUE(library.Loaded());
  {
    ComPtr<EventSink> sink = EventSink::Make("a", log);
    ComPtr<IDispatch> spooler = SpoolerAfterOneAsyncRun(sink.Get(), "a");
    ASSERT_TRUE(spooler);

    ASSERT_EQ(log.size(), 9u);
    for (const ReceivedEvent& event : log) {
      EXPECT_EQ(event.id, 1);  // progress, too, comes as oncomplete
      EXPECT_EQ(event.flags, DISPATCH_METHOD);
      EXPECT_EQ(event.arguments, 1u);
    }
    EXPECT_EQ(ProgressOf(log, "a"), kProgress);
    EXPECT_EQ(log.back().type, VT_DISPATCH);
    // The snapshot answers from the worker's apartment, where the worker stays parked.
    EXPECT_GE(PrinterCount(log.back().snapshot.Get()), 3);
    log.back().snapshot.Reset();
  }
  WaitForEveryWorker();
  EXPECT_EQ(log.size(), 9u);
}

// A snapshot never changes once handed out: every apartment of the process may call it
// directly. A sink that any apartment may call (free-threaded itself) receives the asynchronous
// root directly from the worker and reads it from its own thread without a proxy.
TEST_F(SpoolerEventsTest, SnapshotObjectsAreCalledDirectlyFromEveryApartment) {
  ASSERT_TRUE(library.Loaded());
  {
    ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
    ASSERT_TRUE(spooler);
    CallResult synchronous = Call(spooler.Get(), L"GetSnapshot");
    ASSERT_EQ(synchronous.value.Type(), VT_DISPATCH);
    const std::vector<ComPtr<IDispatch>> direct = SnapshotObjects(V_DISPATCH(synchronous.value.Get()));
    EXPECT_EQ(direct.size(), 1u + 6u + 4u);  // no job under Wine, one processor at least
    for (const ComPtr<IDispatch>& object : direct) EXPECT_TRUE(MarshalsItself(object.Get()));

    ComPtr<EventSink> sink = EventSink::MakeFreeThreaded("a", log);
    ASSERT_TRUE(sink);
    ASSERT_EQ(Connect(spooler.Get(), sink.Get()), 1u);
    ASSERT_EQ(Call(spooler.Get(), L"GetSnapshotAsync").hr, S_OK);
    PumpUntil([&] { return SnapshotArrived(log, "a"); });
    ASSERT_TRUE(log.back().snapshot);
    const std::vector<ComPtr<IDispatch>> received = SnapshotObjects(log.back().snapshot.Get());
    EXPECT_EQ(received.size(), direct.size());
    for (const ComPtr<IDispatch>& object : received) EXPECT_TRUE(MarshalsItself(object.Get()));
    EXPECT_GE(PrinterCount(log.back().snapshot.Get()), 3);
    log.back().snapshot.Reset();
  }
  WaitForEveryWorker();
}

// Runs work on a thread of the multithreaded apartment, letting this apartment's calls in.
void InMultithreadedApartment(const std::function<void()>& work) {
  struct Run {
    const std::function<void()>* work;
    static DWORD WINAPI Main(void* parameter) {
      const HRESULT joined = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      (*static_cast<Run*>(parameter)->work)();
      if (SUCCEEDED(joined)) ::CoUninitialize();
      return 0;
    }
  } run{&work};
  UniqueHandle thread(::CreateThread(nullptr, 0, &Run::Main, &run, 0, nullptr));
  if (!thread) {
    ADD_FAILURE() << "no thread";
    return;
  }
  PumpUntil([&] { return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0; });
}

ComPtr<IStream> StreamOver(const std::vector<BYTE>& bytes) {
  ComPtr<IStream> stream;
  if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()))) return {};
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

// An object marshalled for the given destination, as its bytes.
std::vector<BYTE> MarshalFor(IUnknown* object, DWORD context, DWORD flags = MSHLFLAGS_NORMAL) {
  ComPtr<IStream> stream;
  if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()))) return {};
  if (FAILED(::CoMarshalInterface(stream.Get(), IID_IDispatch, object, context, nullptr, flags))) return {};
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<BYTE> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  return bytes;
}

HRESULT UnmarshalFrom(const std::vector<BYTE>& bytes, ComPtr<IDispatch>& out) {
  const ComPtr<IStream> stream = StreamOver(bytes);
  if (!stream) return E_FAIL;
  return ::CoUnmarshalInterface(stream.Get(), IID_IDispatch, out.PutVoid());
}

// How the worker's apartment passes the root to another apartment of the process depends on
// how the platform marks the packet. Windows marks it MSHCTX_INPROC: the root's free-threaded
// marshaler then hands over the object itself, and every snapshot object goes the same way.
TEST_F(SpoolerEventsTest, ARootPassedBetweenApartmentsOfTheProcessIsTheObjectItself) {
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  CallResult snapshot = Call(spooler.Get(), L"GetSnapshot");
  ASSERT_EQ(snapshot.value.Type(), VT_DISPATCH);
  const std::vector<ComPtr<IDispatch>> objects = SnapshotObjects(V_DISPATCH(snapshot.value.Get()));
  std::vector<std::vector<BYTE>> packets;
  InMultithreadedApartment([&] {
    for (const ComPtr<IDispatch>& object : objects) packets.push_back(MarshalFor(object.Get(), MSHCTX_INPROC));
  });
  ASSERT_EQ(packets.size(), objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    ComPtr<IDispatch> read;
    EXPECT_EQ(UnmarshalFrom(packets[i], read), S_OK) << i;
    EXPECT_EQ(read.Get(), objects[i].Get()) << i;
  }
}

// What a single-threaded sink (a script's) receives as the asynchronous snapshot. On Windows
// the root itself, which answers for as long as the sink holds it. Wine marks the event's
// argument MSHCTX_LOCAL, as for another process, so the free-threaded marshaler writes a
// standard packet and the sink gets a proxy into the worker's apartment: it answers while the
// worker is parked there, and once the object and its worker are gone a call fails at once.
TEST_F(SpoolerEventsTest, ASingleThreadedSinkGetsTheRootItselfOnWindowsAndAProxyUnderWine) {
  ASSERT_TRUE(library.Loaded());
  ComPtr<IDispatch> received;
  {
    ComPtr<EventSink> sink = EventSink::Make("a", log);
    ComPtr<IDispatch> spooler = SpoolerAfterOneAsyncRun(sink.Get(), "a");
    ASSERT_TRUE(spooler);
    received = log.back().snapshot;
    log.back().snapshot.Reset();
    ASSERT_TRUE(received);
    EXPECT_GE(PrinterCount(received.Get()), 3);
  }
  if (MarshalsItself(received.Get())) {
    EXPECT_GE(PrinterCount(received.Get()), 3);
    received.Reset();
    WaitForEveryWorker();
    return;
  }
  // The proxy holds nothing of the server: the apartment it leads to ends with its worker.
  WaitForEveryWorker();
  const HRESULT after = Call(received.Get(), L"Printers").hr;
  EXPECT_TRUE(after == RPC_E_DISCONNECTED || after == CO_E_OBJNOTCONNECTED) << std::hex << after;
}

// Stands where an object reference is read from a packet, to see whether it is used.
class ProbeObject final : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    ++queries;
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  LONG queries = 0;
};

// COM's header of a packet that names its reader class, then the header that an earlier
// build of the root wrote after it.
#pragma pack(push, 1)
struct NamedReaderPacket {
  DWORD signature = 0x574F454D;  // "MEOW"
  DWORD kind = 4;                // a custom packet
  IID iid = IID_IDispatch;
  CLSID reader = CLSID_SpoolerRead;
  DWORD extension = 0;
  DWORD bytes = 0;
  DWORD marker = 0x4D585643;  // "CVXM"
  GUID nonce{};
  DWORD process = 0;  // none: never this process's
  DWORD cookie = 0;
  DWORD standardBytes = 0;
};
#pragma pack(pop)
static_assert(sizeof(NamedReaderPacket) == 80);

// A hostile stream: packets naming the root's class, each nested in the one before. COM makes
// a blank root the reader of the first one; the root reads nothing itself, its free-threaded
// marshaler reads one object reference, and the rest of the stream is never looked at.
// Wine's free-threaded marshaler uses the reference it reads unchecked (it takes the place of
// the nonce), so a probe stands there rather than a wild pointer.
TEST_F(SpoolerEventsTest, APacketNamingTheRootsClassIsReadNoFurtherThanItsFirstHeader) {
  constexpr size_t kNested = 10000;
  ProbeObject probe;
  NamedReaderPacket header;
  header.nonce.Data1 = static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(static_cast<IUnknown*>(&probe)));
  std::vector<BYTE> bytes(kNested * sizeof header);
  for (size_t i = 0; i < kNested; ++i) {
    header.bytes = static_cast<DWORD>((kNested - i) * sizeof header - 48);
    std::memcpy(bytes.data() + i * sizeof header, &header, sizeof header);
  }
  const ComPtr<IStream> stream = StreamOver(bytes);
  ASSERT_TRUE(stream);
  for (int attempt = 0; attempt < 2; ++attempt) {
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ComPtr<IDispatch> out;
    EXPECT_TRUE(FAILED(::CoUnmarshalInterface(stream.Get(), IID_IDispatch, out.PutVoid()))) << attempt;
    EXPECT_FALSE(out) << attempt;
    LARGE_INTEGER none{};
    ULARGE_INTEGER at{};
    stream->Seek(none, STREAM_SEEK_CUR, &at);
    EXPECT_LE(at.QuadPart, sizeof header) << attempt;
  }
  EXPECT_LE(probe.queries, 2);
}

// The file of the packet handed to the other process, removed with the test.
class PacketFile {
 public:
  PacketFile() {
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + L"CalvixRootPacket.bin";
  }
  ~PacketFile() { ::DeleteFileW(path_.c_str()); }
  bool Write(const std::vector<BYTE>& bytes) const {
    UniqueHandle file(::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
  }
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

// Runs ReleasePacket (beside this program) on the file; its exit code is the release's status.
std::optional<DWORD> ReleaseInAnotherProcess(const PacketFile& file) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring program(self);
  program.resize(program.find_last_of(L'\\') + 1);
  program += L"ReleasePacket.exe";
  std::wstring command = L"\"" + program + L"\" \"" + file.Path() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    return std::nullopt;
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  if (::WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  return code;
}

// A root marshalled where the worker marshals its snapshots, for another process or machine,
// and released over there: once its references here are gone the library may unload.
TEST_F(SpoolerEventsTest, ARootPacketReleasedInAnotherProcessLeavesNothingBehind) {
  ASSERT_TRUE(library.Loaded());
  for (const DWORD context : {MSHCTX_LOCAL, MSHCTX_DIFFERENTMACHINE}) {
    {
      ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
      ASSERT_TRUE(spooler);
      CallResult snapshot = Call(spooler.Get(), L"GetSnapshot");
      ASSERT_EQ(snapshot.value.Type(), VT_DISPATCH);
      IDispatch* const root = V_DISPATCH(snapshot.value.Get());
      PacketFile file;
      std::optional<DWORD> released;
      InMultithreadedApartment([&] {
        const std::vector<BYTE> packet = MarshalFor(root, context);
        if (!packet.empty() && file.Write(packet)) released = ReleaseInAnotherProcess(file);
      });
      ASSERT_TRUE(released.has_value()) << context;
    }
    const ULONGLONG giveUp = ::GetTickCount64() + 10000;
    PumpUntil([&] { return library.CanUnloadNow() == S_OK || ::GetTickCount64() > giveUp; });
    EXPECT_EQ(library.CanUnloadNow(), S_OK) << "context " << context;
  }
}

// A root marshalled from a single-threaded apartment as for another process may be bound for the
// multithreaded apartment, where COM would make the reader in another apartment: it goes the
// standard way there and leaves nothing behind.
TEST_F(SpoolerEventsTest, ARootPassedFromASingleThreadedApartmentReachesTheMultithreadedOne) {
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  CallResult snapshot = Call(spooler.Get(), L"GetSnapshot");
  ASSERT_EQ(snapshot.value.Type(), VT_DISPATCH);
  const std::vector<BYTE> packet = MarshalFor(V_DISPATCH(snapshot.value.Get()), MSHCTX_LOCAL);
  ASSERT_FALSE(packet.empty());
  HRESULT read = E_FAIL;
  LONG printers = -1;
  InMultithreadedApartment([&] {
    ComPtr<IDispatch> root;
    read = UnmarshalFrom(packet, root);
    if (root) printers = PrinterCount(root.Get());
  });
  EXPECT_EQ(read, S_OK);
  EXPECT_GE(printers, 3);
}

TEST_F(SpoolerEventsTest, EverySinkReceivesEveryEventInTableOrderAndMayLeaveInsideItsHandler) {
  {
    ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
    ASSERT_TRUE(spooler);
    ComPtr<EventSink> first = EventSink::Make("first", log);
    ComPtr<EventSink> leaving = EventSink::Make("leaving", log);
    ComPtr<EventSink> last = EventSink::Make("last", log);
    ASSERT_EQ(Connect(spooler.Get(), first.Get()), 1u);
    const DWORD leavingCookie = Connect(spooler.Get(), leaving.Get());
    ASSERT_EQ(leavingCookie, 2u);
    ASSERT_EQ(Connect(spooler.Get(), last.Get()), 3u);
    leaving->onEvent = [&](const ReceivedEvent& event) {
      if (event.percent == 29) {
        EXPECT_EQ(Disconnect(spooler.Get(), leavingCookie), S_OK);
      }
    };
    ASSERT_EQ(Call(spooler.Get(), L"GetSnapshotAsync").hr, S_OK);
    PumpUntil([&] { return SnapshotArrived(log, "last"); });

    EXPECT_EQ(ProgressOf(log, "first"), kProgress);
    EXPECT_EQ(ProgressOf(log, "last"), kProgress);
    EXPECT_EQ(ProgressOf(log, "leaving"), (std::vector<LONG>{0, 15, 29}));
    EXPECT_EQ(SnapshotsOf(log, "first").size(), 1u);
    EXPECT_EQ(SnapshotsOf(log, "leaving").size(), 0u);
    // Each event goes round the table before the next one starts.
    std::vector<std::string> order;
    for (const ReceivedEvent& event : log)
      if (event.percent == 0 || event.percent == 44) order.push_back(event.sink);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "leaving", "last", "first", "last"}));
    leaving->onEvent = nullptr;
    log.clear();
  }
  WaitForEveryWorker();
}

TEST_F(SpoolerEventsTest, ASynchronousSnapshotRaisesTheProgressInsideTheCallAndNoObject) {
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  ComPtr<EventSink> sink = EventSink::Make("a", log);
  ASSERT_EQ(Connect(spooler.Get(), sink.Get()), 1u);
  CallResult snapshot = Call(spooler.Get(), L"GetSnapshot");
  ASSERT_EQ(snapshot.hr, S_OK);
  EXPECT_EQ(ProgressOf(log, "a"), kProgress);  // no pumping: the calls came during GetSnapshot
  EXPECT_EQ(log.size(), kProgress.size());
  ASSERT_EQ(snapshot.value.Type(), VT_DISPATCH);
  EXPECT_GE(PrinterCount(V_DISPATCH(snapshot.value.Get())), 3);
}

// A client may drop its last reference from inside a progress handler of GetSnapshot: the
// call still returns its snapshot, and no event after the release reaches anyone.
TEST_F(SpoolerEventsTest, ReleasingTheObjectInsideASynchronousProgressHandlerEndsTheEventsNotTheCall) {
  ASSERT_TRUE(library.Loaded());
  for (int round = 0; round < 3; ++round) {
    log.clear();
    ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
    ASSERT_TRUE(spooler);
    ComPtr<EventSink> sink = EventSink::Make("a", log);
    ASSERT_EQ(Connect(spooler.Get(), sink.Get()), 1u);
    sink->onEvent = [&](const ReceivedEvent& event) {
      if (event.percent == 44) spooler.Reset();
    };
    IDispatch* const caller = spooler.Get();  // the pointer the call goes through, not a reference
    CallResult snapshot = Call(caller, L"GetSnapshot");
    sink->onEvent = nullptr;
    EXPECT_FALSE(spooler) << round;
    EXPECT_EQ(snapshot.hr, S_OK) << round;
    EXPECT_EQ(ProgressOf(log, "a"), (std::vector<LONG>{0, 15, 29, 44})) << round;
    ASSERT_EQ(snapshot.value.Type(), VT_DISPATCH) << round;
    EXPECT_GE(PrinterCount(V_DISPATCH(snapshot.value.Get())), 3) << round;
  }
  EXPECT_EQ(library.CanUnloadNow(), S_OK);
}

// One synchronous snapshot on a thread of its own, which never initialises COM.
struct SnapshotWithoutCom {
  IOrvSpoolerEnum* spooler = nullptr;
  HRESULT hr = E_FAIL;
  IOrvSpoolerRead* snapshot = nullptr;
  HRESULT apartmentAfter = E_FAIL;  // what joining an apartment answers after the call
};

DWORD WINAPI TakeSnapshotWithoutCom(void* parameter) {
  SnapshotWithoutCom& run = *static_cast<SnapshotWithoutCom*>(parameter);
  run.hr = run.spooler->GetSnapshot(&run.snapshot);
  run.apartmentAfter = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(run.apartmentAfter)) ::CoUninitialize();
  return 0;
}

// A native host may call GetSnapshot directly on a thread that never initialised COM, with the
// object made on another thread: the call builds, raises its progress to the sinks, returns its
// snapshot and leaves that thread as it found it.
TEST_F(SpoolerEventsTest, ASynchronousSnapshotOnAThreadWithoutComReturnsAndNeverParks) {
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  ComPtr<IOrvSpoolerEnum> direct;
  ASSERT_EQ(spooler->QueryInterface(IID_IOrvSpoolerEnum, direct.PutVoid()), S_OK);
  ComPtr<EventSink> sink = EventSink::Make("a", log);
  ASSERT_EQ(Connect(spooler.Get(), sink.Get()), 1u);

  SnapshotWithoutCom run;
  run.spooler = direct.Get();
  UniqueHandle thread(::CreateThread(nullptr, 0, &TakeSnapshotWithoutCom, &run, 0, nullptr));
  ASSERT_TRUE(thread);
  // A run that parks never comes back by itself; the guard only turns that hang into a
  // failure, after which releasing the object lets the parked run go.
  const ULONGLONG giveUp = ::GetTickCount64() + 60000;
  PumpUntil([&] { return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0 || ::GetTickCount64() > giveUp; });
  const bool returned = ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0;
  EXPECT_TRUE(returned) << "GetSnapshot never returned";
  if (!returned) {
    direct.Reset();
    spooler.Reset();
    PumpUntil([&] { return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0; });
  }
  EXPECT_EQ(run.hr, S_OK);
  EXPECT_EQ(run.apartmentAfter, S_OK);  // the run left no apartment behind on that thread
  EXPECT_EQ(ProgressOf(log, "a"), kProgress);
  ASSERT_TRUE(run.snapshot);
  const ComPtr<IOrvSpoolerRead> snapshot = ComPtr<IOrvSpoolerRead>::Attach(run.snapshot);
  EXPECT_GE(PrinterCount(snapshot.Get()), 3);
}

TEST_F(SpoolerEventsTest, TheConnectionPointKeepsItsSinksBySlotNumber) {
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(spooler->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()), S_OK);
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.Put()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(DIID__IOrvSpoolerEnumEvents, point.Put()), S_OK);
  IID iid{};
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, DIID__IOrvSpoolerEnumEvents);
  ComPtr<IConnectionPointContainer> owner;
  ASSERT_EQ(point->GetConnectionPointContainer(owner.Put()), S_OK);
  EXPECT_EQ(owner.Get(), container.Get());

  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Put()), S_OK);
  IConnectionPoint* listed[2] = {};
  ULONG fetched = 0;
  EXPECT_EQ(points->Next(2, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(listed[0], point.Get());
  listed[0]->Release();

  // A sink that does not answer the event interface is turned away.
  ComPtr<IDispatch> notASink = CreateByProgId(L"Vandrel.OrvPrinterRead");
  DWORD cookie = 99;
  EXPECT_EQ(point->Advise(notASink.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);

  // Cookies are slot numbers; the table of four grows, and a freed slot is taken again.
  std::vector<ComPtr<EventSink>> sinks;
  for (int i = 0; i < 6; ++i) {
    sinks.push_back(EventSink::Make("s", log));
    ASSERT_EQ(point->Advise(sinks.back().Get(), &cookie), S_OK);
    EXPECT_EQ(cookie, static_cast<DWORD>(i + 1));
  }
  EXPECT_EQ(point->Unadvise(2), S_OK);
  EXPECT_EQ(point->Unadvise(2), CONNECT_E_NOCONNECTION);
  for (DWORD wrong : {0u, 7u, 9u, 1000u}) EXPECT_EQ(point->Unadvise(wrong), CONNECT_E_NOCONNECTION) << wrong;

  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.Put()), S_OK);
  CONNECTDATA data[8] = {};
  ASSERT_EQ(connections->Next(8, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 5u);
  const DWORD expected[] = {1, 3, 4, 5, 6};
  for (ULONG i = 0; i < fetched; ++i) {
    EXPECT_EQ(data[i].dwCookie, expected[i]);
    EXPECT_EQ(data[i].pUnk, static_cast<IUnknown*>(sinks[expected[i] - 1].Get()));
    data[i].pUnk->Release();
  }
  ASSERT_EQ(point->Advise(sinks[1].Get(), &cookie), S_OK);
  EXPECT_EQ(cookie, 2u);
  for (DWORD slot = 1; slot <= 6; ++slot) EXPECT_EQ(point->Unadvise(slot), S_OK);
}

TEST_F(SpoolerEventsTest, TheClassInformationNamesTheEventInterfaceAsDefaultSource) {
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  ComPtr<IProvideClassInfo2> info;
  ASSERT_EQ(spooler->QueryInterface(IID_IProvideClassInfo2, info.PutVoid()), S_OK);
  ComPtr<IProvideClassInfo> plain;
  EXPECT_EQ(spooler->QueryInterface(IID_IProvideClassInfo, plain.PutVoid()), S_OK);
  GUID guid{};
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &guid), S_OK);
  EXPECT_EQ(guid, DIID__IOrvSpoolerEnumEvents);
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID + 1, &guid), E_FAIL);
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, nullptr), E_POINTER);
  ComPtr<ITypeInfo> coclass;
  ASSERT_EQ(info->GetClassInfo(coclass.Put()), S_OK);
  TypeAttributes attributes;
  ASSERT_EQ(attributes.Load(coclass.Get()), S_OK);
  EXPECT_EQ(attributes->guid, CLSID_SpoolerEnum);
  EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
}

// The worker holds no reference to the object: releasing it at any point of a run must
// leave the worker nothing of the object's to touch, and must let every worker go.
TEST_F(SpoolerEventsTest, ReleasingTheObjectDuringOrAfterARunLetsEveryWorkerEnd) {
  for (int round = 0; round < 25; ++round) {
    log.clear();
    // While the worker is still building: no pumping, so it is stuck in its first event.
    {
      ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
      ASSERT_TRUE(spooler);
      ComPtr<EventSink> sink = EventSink::Make("building", log);
      Connect(spooler.Get(), sink.Get());
      ASSERT_EQ(Call(spooler.Get(), L"GetSnapshotAsync").hr, S_OK);
      ASSERT_EQ(Call(spooler.Get(), L"GetSnapshotAsync").hr, S_OK);
    }
    // From inside a handler, in the middle of the build.
    {
      ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
      ASSERT_TRUE(spooler);
      ComPtr<EventSink> sink = EventSink::Make("inside", log);
      Connect(spooler.Get(), sink.Get());
      sink->onEvent = [&](const ReceivedEvent& event) {
        if (event.percent == 44) spooler.Reset();
      };
      ASSERT_EQ(Call(spooler.Get(), L"GetSnapshotAsync").hr, S_OK);
      PumpUntil([&] { return !spooler; });
      sink->onEvent = nullptr;
    }
    // Right after both snapshots arrived, with the worker parked.
    {
      ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
      ASSERT_TRUE(spooler);
      ComPtr<EventSink> sink = EventSink::Make("after", log);
      Connect(spooler.Get(), sink.Get());
      ASSERT_EQ(Call(spooler.Get(), L"GetSnapshotAsync").hr, S_OK);
      ASSERT_EQ(Call(spooler.Get(), L"GetSnapshotAsync").hr, S_OK);
      PumpUntil([&] { return SnapshotsOf(log, "after").size() == 2; });
      for (ReceivedEvent& event : log) event.snapshot.Reset();
    }
    // With no sink at all.
    {
      ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
      ASSERT_TRUE(spooler);
      ASSERT_EQ(Call(spooler.Get(), L"GetSnapshotAsync").hr, S_OK);
    }
    WaitForEveryWorker();
    // Released in the handler of 44: nothing after it reached the sink.
    EXPECT_EQ(ProgressOf(log, "inside"), (std::vector<LONG>{0, 15, 29, 44})) << round;
    EXPECT_EQ(SnapshotsOf(log, "inside").size(), 0u) << round;
  }
  for (ReceivedEvent& event : log) event.snapshot.Reset();
  EXPECT_EQ(library.CanUnloadNow(), S_OK);
}

struct ProcessCounts {
  int threads = 0;
  DWORD handles = 0;
};

ProcessCounts CountThreadsAndHandles() {
  ProcessCounts counts;
  ::GetProcessHandleCount(::GetCurrentProcess(), &counts.handles);
  UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = snapshot && ::Thread32First(snapshot.Get(), &entry); more;
       more = ::Thread32Next(snapshot.Get(), &entry))
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++counts.threads;
  return counts;
}

// A script's apartment in small: connects a sink, starts an asynchronous snapshot, lets the
// object go and ends, without ever letting a call in.
DWORD WINAPI StartASnapshotAndEnd(void*) {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  {
    EventLog log;
    ComPtr<EventSink> sink = EventSink::Make("ended", log);
    ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
    if (spooler && Connect(spooler.Get(), sink.Get()) != 0) Call(spooler.Get(), L"GetSnapshotAsync");
    ::Sleep(50);  // the run's first event is on its way meanwhile
  }
  ::CoUninitialize();
  return 0;
}

void RunAnApartmentThatEnds() {
  UniqueHandle thread(::CreateThread(nullptr, 0, &StartASnapshotAndEnd, nullptr, 0, nullptr));
  ASSERT_TRUE(thread);
  PumpUntil([&] { return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0; });
}

// An apartment that ends while a run reports to it: the run ends and leaves no thread, handle
// or lock behind, however often it happens, and the object of another apartment still works.
TEST_F(SpoolerEventsTest, ARunWhoseSinksApartmentEndsLeavesNothingBehind) {
  ASSERT_TRUE(library.Loaded());
  constexpr int kRounds = 60;
  RunAnApartmentThatEnds();  // Wine starts its own threads on the first round
  const auto settled = [&] {
    const ULONGLONG giveUp = ::GetTickCount64() + 20000;
    PumpUntil([&] { return library.CanUnloadNow() == S_OK || ::GetTickCount64() > giveUp; });
    return CountThreadsAndHandles();
  };
  const ProcessCounts before = settled();
  for (int round = 0; round < kRounds; ++round) RunAnApartmentThatEnds();
  const ProcessCounts after = settled();
  EXPECT_EQ(library.CanUnloadNow(), S_OK);
  EXPECT_LE(after.threads, before.threads + 2) << "before " << before.threads;
  EXPECT_LE(after.handles, before.handles + 20) << "before " << before.handles;

  // A later run of another object still reports; a worker stuck for ever would not let this
  // wait end, hence the guard.
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  ComPtr<EventSink> sink = EventSink::Make("a", log);
  ASSERT_EQ(Connect(spooler.Get(), sink.Get()), 1u);
  ASSERT_EQ(Call(spooler.Get(), L"GetSnapshotAsync").hr, S_OK);
  const ULONGLONG giveUp = ::GetTickCount64() + 20000;
  PumpUntil([&] { return SnapshotArrived(log, "a") || ::GetTickCount64() > giveUp; });
  EXPECT_EQ(ProgressOf(log, "a"), kProgress);
  EXPECT_EQ(SnapshotsOf(log, "a").size(), 1u);
  log.clear();
  spooler.Reset();
  const ULONGLONG lastGiveUp = ::GetTickCount64() + 20000;
  PumpUntil([&] { return library.CanUnloadNow() == S_OK || ::GetTickCount64() > lastGiveUp; });
}

}  // namespace
}  // namespace calvix::test
