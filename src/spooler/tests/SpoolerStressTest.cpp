// One SpoolerEnum object shared by many apartments at once, in a process of its own. Wine's
// remoting stops for good in a process where about sixty single-threaded apartments (ended
// ones included) have started serving calls alongside others, whatever those apartments do;
// so this program shares its apartments with no other test, and only the apartments that
// connect sinks serve calls here, two a round.
#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "EventSink.h"
#include "platform/Handles.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

class SpoolerStressTest : public ComTest {
 protected:
  CalvixLibrary library;
};

// One object shared through the global interface table by many apartments at once.
struct SharedSpooler {
  ComPtr<IGlobalInterfaceTable> table;
  DWORD cookie = 0;
  std::atomic<int> failures{0};
  std::atomic<int> working{0};
  UniqueHandle roundOver{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// A sink that keeps nothing of what it receives, so that an event still on its way after the
// sink was disconnected finds nothing gone.
class CountingSink final : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__IOrvSpoolerEnumEvents) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&count_)); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG count = ::InterlockedDecrement(&count_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return S_OK; }

 private:
  LONG count_ = 1;
};

enum class Role { kSnapshots, kEvents };

struct Participant {
  SharedSpooler* shared = nullptr;
  Role role = Role::kSnapshots;
  DWORD apartment = COINIT_APARTMENTTHREADED;
};

// Synchronous snapshots, or connecting a sink of this apartment, starting an asynchronous run,
// taking a few of its events and leaving again; each twice.
DWORD WINAPI TakePart(void* parameter) {
  const Participant& part = *static_cast<const Participant*>(parameter);
  if (FAILED(::CoInitializeEx(nullptr, part.apartment))) return 1;
  {
    ComPtr<IDispatch> spooler;
    if (FAILED(part.shared->table->GetInterfaceFromGlobal(part.shared->cookie, IID_IDispatch, spooler.PutVoid())))
      ++part.shared->failures;
    for (int turn = 0; spooler && turn < 2; ++turn) {
      if (part.role == Role::kSnapshots) {
        if (Call(spooler.Get(), L"GetSnapshot").value.Type() != VT_DISPATCH) ++part.shared->failures;
        continue;
      }
      const ComPtr<IDispatch> sink = ComPtr<IDispatch>::Attach(new CountingSink());
      const DWORD cookie = Connect(spooler.Get(), sink.Get());
      if (cookie == 0 || FAILED(Call(spooler.Get(), L"GetSnapshotAsync").hr)) ++part.shared->failures;
      const ULONGLONG until = ::GetTickCount64() + 100;
      PumpUntil([&] { return ::GetTickCount64() > until; });
      if (cookie != 0 && FAILED(Disconnect(spooler.Get(), cookie))) ++part.shared->failures;
    }
  }
  // The apartment stays, letting calls in, until the round is over: Wine drops a call still
  // pending when an apartment ends, and its caller waits for ever (Windows lets it in).
  --part.shared->working;
  PumpUntil([&] { return ::WaitForSingleObject(part.shared->roundOver.Get(), 0) == WAIT_OBJECT_0; });
  ::CoUninitialize();
  return 0;
}

// Sixteen threads (eight single-threaded apartments, eight of the multithreaded one) take
// synchronous snapshots of one object while three more connect sinks of their own apartments
// and start asynchronous runs: every round ends, and every call succeeds.
TEST_F(SpoolerStressTest, OneObjectSharedByManyApartmentsNeverStopsTheProcess) {
  ASSERT_TRUE(library.Loaded());
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    SharedSpooler shared;
    ASSERT_EQ(::CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IGlobalInterfaceTable, shared.table.PutVoid()),
              S_OK);
    {
      ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
      ASSERT_TRUE(spooler);
      ASSERT_EQ(shared.table->RegisterInterfaceInGlobal(spooler.Get(), IID_IDispatch, &shared.cookie), S_OK);
    }
    std::vector<Participant> parts;
    for (int i = 0; i < 16; ++i)
      parts.push_back({&shared, Role::kSnapshots, i % 2 ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED});
    for (const DWORD apartment : {COINIT_APARTMENTTHREADED, COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED})
      parts.push_back({&shared, Role::kEvents, apartment});
    shared.working = static_cast<int>(parts.size());
    std::vector<UniqueHandle> threads;
    for (Participant& part : parts) threads.emplace_back(::CreateThread(nullptr, 0, &TakePart, &part, 0, nullptr));
    const auto allEnded = [&] {
      for (const UniqueHandle& thread : threads)
        if (!thread || ::WaitForSingleObject(thread.Get(), 0) != WAIT_OBJECT_0) return false;
      return true;
    };
    const ULONGLONG giveUp = ::GetTickCount64() + 60000;
    const auto late = [&] { return ::GetTickCount64() > giveUp; };
    PumpUntil([&] { return shared.working == 0 || late(); });
    EXPECT_EQ(shared.table->RevokeInterfaceFromGlobal(shared.cookie), S_OK);
    PumpUntil([&] { return library.CanUnloadNow() == S_OK || late(); });
    ::SetEvent(shared.roundOver.Get());
    PumpUntil([&] { return allEnded() || late(); });
    if (!allEnded()) {
      // The threads that hang cannot be ended: report and stop here rather than wait for ever.
      ADD_FAILURE() << "round " << round << " never ended";
      std::fflush(stdout);
      ::TerminateProcess(::GetCurrentProcess(), 3);
    }
    EXPECT_EQ(shared.failures.load(), 0) << "round " << round;
  }
}

}  // namespace
}  // namespace calvix::test
