// Class objects, instance creation, aggregation and what keeps the library loaded, seen
// through the library's own exports.
#include "testkit/ComTestKit.h"

#include <string>
#include <thread>
#include <vector>

#include "platform/Handles.h"
#include "testkit/ExpectedClasses.h"

namespace calvix::test {
namespace {

// A caller's object with a visible reference count: the controlling outer object of an
// aggregate, or a site. It lives on the test's stack; its count is what others hold on it.
class CountingUnknown final : public IUnknown {
 public:
  CountingUnknown() = default;
  CountingUnknown(const CountingUnknown&) = delete;
  CountingUnknown& operator=(const CountingUnknown&) = delete;

  // Only IUnknown is answered here. Any other interface is left to the inner object, and without
  // one, as when this serves as a site, the answer is E_NOINTERFACE.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      // The pointer handed out is a reference for the caller, so it shows in the count until the
      // caller releases it.
      AddRef();
      return S_OK;
    }
    // No AddRef here: the inner object counts the interface it hands out, and as part of an
    // aggregate it does so by calling this object's AddRef.
    return inner_ ? inner_->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++count_; }
  // Reaching zero destroys nothing, since the test's stack owns the object. One release too many
  // wraps the unsigned count from 0 to 4294967295, so a comparison with the expected number fails.
  STDMETHODIMP_(ULONG) Release() override { return --count_; }

  ULONG HeldByOthers() const { return count_; }
  // COM lets an aggregate be created only through IID_IUnknown: the outer object needs the inner
  // object's own IUnknown, the one that does not delegate, to control its lifetime.
  HRESULT Aggregate(IClassFactory* factory) { return factory->CreateInstance(this, IID_IUnknown, inner_.PutVoid()); }
  IUnknown* Inner() const { return inner_.Get(); }
  // Lets the inner object go while this one is still whole, so that calls it makes to its outer
  // object during its destruction still arrive.
  void ReleaseInner() { inner_.Reset(); }

 private:
  // Starts at 0 rather than the usual 1, because the test's own use of the object is not a
  // reference.
  ULONG count_ = 0;
  ComPtr<IUnknown> inner_;
};

// Every class with a class object; OrvDevice has none.
std::vector<const ExpectedClass*> CreatableClasses() { return ExpectedClassesWhere(&Creatable); }

// {6F1B0E52-2C57-4C1D-9E43-7A0B51D3C2AA}: in no catalogue and no registry.
constexpr GUID kUnknownGuid = {0x6F1B0E52, 0x2C57, 0x4C1D, {0x9E, 0x43, 0x7A, 0x0B, 0x51, 0xD3, 0xC2, 0xAA}};

// The library loaded once more for the test; every test must leave it unloadable.
class LifetimeTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test calls into
    // a library that is not there.
    ASSERT_TRUE(library_.Loaded()) << "Calvix.dll is not registered";
    // S_OK means that nothing is counted as alive. Checking before the test as well as after it
    // keeps a leftover from being blamed on the wrong test.
    ASSERT_EQ(library_.CanUnloadNow(), S_OK) << "an earlier test left an object alive";
  }
  void TearDown() override {
    // The test body's local pointers are gone by now, so S_FALSE here means a reference or a lock
    // that was never given back.
    EXPECT_EQ(library_.CanUnloadNow(), S_OK) << "the test left an object or a lock alive";
    ComTest::TearDown();
  }

  // A failure is recorded without ending the test and leaves the pointer empty, so a caller checks
  // it before use. The reference returned itself keeps the library loaded until it is reset.
  ComPtr<IClassFactory> ClassObject(REFCLSID clsid) const {
    ComPtr<IClassFactory> factory;
    EXPECT_HRESULT_SUCCEEDED(library_.GetClassObject(clsid, IID_IClassFactory, factory.PutVoid()));
    return factory;
  }

  // A plain instance, asked for IUnknown; the class object is released again at once.
  ComPtr<IUnknown> Instance(REFCLSID clsid) const {
    ComPtr<IUnknown> object;
    // The factory lives only as long as this if statement, so afterwards the instance alone can
    // keep the library loaded.
    if (ComPtr<IClassFactory> factory = ClassObject(clsid)) {
      EXPECT_HRESULT_SUCCEEDED(factory->CreateInstance(nullptr, IID_IUnknown, object.PutVoid()));
    }
    return object;
  }

  CalvixLibrary library_;
};

// COM promises one IUnknown pointer per object, whichever interface is asked. Other interface
// pointers to the same object may differ, so tests compare objects through this.
ComPtr<IUnknown> Identity(IUnknown* object) {
  ComPtr<IUnknown> identity;
  object->QueryInterface(IID_IUnknown, identity.PutVoid());
  return identity;
}

// Queries iid and returns the raw pointer answered (released again), or null.
void* Answer(IUnknown* object, REFIID iid) {
  void* found = nullptr;
  if (object->QueryInterface(iid, &found) != S_OK || !found) return nullptr;
  // Every COM interface begins with the IUnknown methods, so the untyped pointer can be released
  // as one. Afterwards it serves only for comparing addresses; the caller's own reference keeps
  // the object alive.
  static_cast<IUnknown*>(found)->Release();
  return found;
}

TEST_F(LifetimeTest, OrvDeviceAndUnknownClassesHaveNoClassObject) {
  for (const GUID* clsid : {&CLSID_OrvDevice, &kUnknownGuid}) {
    SCOPED_TRACE(GuidText(*clsid));
    // A non-null start value shows that the failing call itself cleared the result; a pointer that
    // began as null would prove nothing.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(library_.GetClassObject(*clsid, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
  }
  // The class is one that exists, so the error can only be about the missing result pointer.
  EXPECT_EQ(library_.GetClassObject(CLSID_OrvPrinterRead, IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(LifetimeTest, RequestsForOneClassReturnTheSameClassObject) {
  for (const GUID* clsid : {&CLSID_OrvPrinterRead, &CLSID_OrvRegUtil}) {
    SCOPED_TRACE(GuidText(*clsid));
    ComPtr<IUnknown> asUnknown;
    ComPtr<IClassFactory> asFactory;
    ASSERT_HRESULT_SUCCEEDED(library_.GetClassObject(*clsid, IID_IUnknown, asUnknown.PutVoid()));
    ASSERT_HRESULT_SUCCEEDED(library_.GetClassObject(*clsid, IID_IClassFactory, asFactory.PutVoid()));
    // The two requests named different interfaces, so the raw pointers might differ even for one
    // object; their identities may not.
    EXPECT_EQ(Identity(asUnknown.Get()).Get(), Identity(asFactory.Get()).Get());
  }
}

TEST_F(LifetimeTest, StandardClassObjectRefusesInterfacesItDoesNotHave) {
  for (const GUID* iid : {&IID_IDispatch, &IID_IClassFactory2, &kUnknownGuid}) {
    SCOPED_TRACE(GuidText(*iid));
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(library_.GetClassObject(CLSID_OrvPrinterRead, *iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(LifetimeTest, ALiveInstanceOfAnyClassKeepsTheLibraryLoaded) {
  for (const ExpectedClass* entry : CreatableClasses()) {
    SCOPED_TRACE(entry->coclass);
    ComPtr<IUnknown> object = Instance(entry->clsid);
    ASSERT_TRUE(object);
    // Instance has already released the class object, so it is the object alone that holds the
    // library.
    EXPECT_EQ(library_.CanUnloadNow(), S_FALSE);
    object.Reset();
    // Checked within the loop, so that a class whose instance leaks is named by the trace and does
    // not spoil the next round.
    EXPECT_EQ(library_.CanUnloadNow(), S_OK);
  }
}

// The catalogue's own reference to the cached class object does not count; a caller's does.
TEST_F(LifetimeTest, AHeldClassObjectKeepsTheLibraryLoaded) {
  for (const GUID* clsid : {&CLSID_OrvPrinterRead, &CLSID_OrvRegUtil}) {
    SCOPED_TRACE(GuidText(*clsid));
    ComPtr<IClassFactory> first = ClassObject(*clsid);
    ComPtr<IClassFactory> second = ClassObject(*clsid);
    EXPECT_EQ(library_.CanUnloadNow(), S_FALSE);
    first.Reset();
    // Both pointers refer to one class object, so this shows that references are counted:
    // releasing one of two must not free the library.
    EXPECT_EQ(library_.CanUnloadNow(), S_FALSE);
    second.Reset();
    EXPECT_EQ(library_.CanUnloadNow(), S_OK);
  }
}

TEST_F(LifetimeTest, LockServerHoldsTheLibraryUntilUnlocked) {
  ComPtr<IClassFactory> factory = ClassObject(CLSID_OrvPrinterRead);
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  // With the class object released, only the lock can still account for the S_FALSE that follows.
  factory.Reset();
  EXPECT_EQ(library_.CanUnloadNow(), S_FALSE);

  // The unlock goes through a newly requested class object, so the lock has to belong to the
  // library and not to the pointer that took it.
  factory = ClassObject(CLSID_OrvPrinterRead);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory.Reset();
  EXPECT_EQ(library_.CanUnloadNow(), S_OK);
}

TEST_F(LifetimeTest, CreateInstanceWithoutAResultPointerFails) {
  ComPtr<IClassFactory> factory = ClassObject(CLSID_OrvPrinterRead);
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(LifetimeTest, AnInterfaceTheClassLacksCreatesNothing) {
  ComPtr<IClassFactory> factory = ClassObject(CLSID_OrvSystemBoardInfo);
  ASSERT_TRUE(factory);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ISupportErrorInfo, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The factory must go first, or its own reference would give S_FALSE and hide whether the object
  // was destroyed.
  factory.Reset();
  EXPECT_EQ(library_.CanUnloadNow(), S_OK);  // the object was destroyed at once
}

TEST_F(LifetimeTest, AggregationAskedForAnotherInterfaceIsRefused) {
  for (const GUID* clsid : {&CLSID_OrvPrinterRead, &CLSID_OrvRegUtil}) {
    SCOPED_TRACE(GuidText(*clsid));
    ComPtr<IClassFactory> factory = ClassObject(*clsid);
    ASSERT_TRUE(factory);
    CountingUnknown outer;
    void* out = reinterpret_cast<void*>(1);
    // With an outer object only IID_IUnknown may be asked for. Any other interface would leave the
    // caller without the inner object's own IUnknown, so the request is refused even though
    // IDispatch exists.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IDispatch, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outer.HeldByOthers(), 0u);
    factory.Reset();
    EXPECT_EQ(library_.CanUnloadNow(), S_OK);  // nothing was created
  }
}

TEST_F(LifetimeTest, AnAggregatedObjectDelegatesItsIdentityAndCountToTheOuterObject) {
  CountingUnknown outer;
  {
    // The factory is confined to this block, so that the S_FALSE expected below comes from the
    // aggregated object and not from a held class object.
    ComPtr<IClassFactory> factory = ClassObject(CLSID_OrvPrinterRead);
    ASSERT_TRUE(factory);
    ASSERT_HRESULT_SUCCEEDED(outer.Aggregate(factory.Get()));
  }
  ASSERT_NE(outer.Inner(), nullptr);
  EXPECT_EQ(outer.HeldByOthers(), 0u);  // the inner object never counts its outer object
  EXPECT_EQ(library_.CanUnloadNow(), S_FALSE);

  // The inner IUnknown answers for itself...
  EXPECT_EQ(Identity(outer.Inner()).Get(), outer.Inner());
  {
    ComPtr<IOrvPrinterRead> printer;
    ASSERT_HRESULT_SUCCEEDED(outer.Inner()->QueryInterface(IID_IOrvPrinterRead, printer.PutVoid()));
    // The query went to the inner object, yet the reference it returned is counted on the outer
    // one: from 0 to 1.
    EXPECT_EQ(outer.HeldByOthers(), 1u);

    // ...while every other interface counts on, and asks, the outer object.
    printer->AddRef();
    EXPECT_EQ(outer.HeldByOthers(), 2u);
    printer->Release();
    EXPECT_EQ(outer.HeldByOthers(), 1u);
    // Identity asks the printer interface for IUnknown and gets the outer object. The extra
    // reference it takes is released at the end of this statement, so the count is 1 again for the
    // next step.
    EXPECT_EQ(Identity(printer.Get()).Get(), static_cast<IUnknown*>(&outer));

    ComPtr<IObjectWithSite> site;
    // The request travels from the printer interface to the outer object's QueryInterface, which
    // passes it on to the inner object. The interface that comes back is counted on the outer
    // object, making 2.
    EXPECT_HRESULT_SUCCEEDED(printer->QueryInterface(IID_IObjectWithSite, site.PutVoid()));
    EXPECT_EQ(outer.HeldByOthers(), 2u);
  }
  EXPECT_EQ(outer.HeldByOthers(), 0u);
  outer.ReleaseInner();
}

TEST_F(LifetimeTest, EveryClassAnswersItsDualInterfaceAndExactlyItsExtras) {
  for (const ExpectedClass* entry : CreatableClasses()) {
    SCOPED_TRACE(entry->coclass);
    ComPtr<IUnknown> object = Instance(entry->clsid);
    ASSERT_TRUE(object);
    void* dual = Answer(object.Get(), entry->dual);
    ASSERT_NE(dual, nullptr);
    // A dual interface derives from IDispatch, so one pointer is expected to serve both.
    EXPECT_EQ(Answer(object.Get(), IID_IDispatch), dual);
    EXPECT_EQ(Answer(object.Get(), IID_IUnknown), static_cast<void*>(object.Get()));
    // Comparing truth values checks both directions: an interface that is missing fails, and so
    // does one that the catalogue does not list.
    EXPECT_EQ(Answer(object.Get(), IID_IObjectWithSite) != nullptr, entry->objectWithSite);
    EXPECT_EQ(Answer(object.Get(), IID_ISupportErrorInfo) != nullptr, entry->supportErrorInfo);
    // An instance is not its own class object and must not pass for one.
    EXPECT_EQ(Answer(object.Get(), IID_IClassFactory), nullptr);
  }
}

TEST_F(LifetimeTest, SystemBoardInfoAnswersBothInterfacesWithOnePointer) {
  ComPtr<IClassFactory> factory = ClassObject(CLSID_OrvSystemBoardInfo);
  ASSERT_TRUE(factory);
  ComPtr<IDispatch> dispatch;
  // Asks for IDispatch at creation, so the pointer compared below is the one the factory itself
  // handed out.
  ASSERT_HRESULT_SUCCEEDED(factory->CreateInstance(nullptr, IID_IDispatch, dispatch.PutVoid()));
  void* current = Answer(dispatch.Get(), IID_IOrvSystemBoardInfo2);
  EXPECT_EQ(current, static_cast<void*>(dispatch.Get()));
  EXPECT_EQ(Answer(dispatch.Get(), IID_IOrvSystemBoardInfo), current);
}

TEST_F(LifetimeTest, SupportErrorInfoNamesOnlyTheClassesOwnInterface) {
  for (const ExpectedClass* entry : CreatableClasses()) {
    if (!entry->supportErrorInfo) continue;
    SCOPED_TRACE(entry->coclass);
    ComPtr<IUnknown> object = Instance(entry->clsid);
    ASSERT_TRUE(object);
    ComPtr<ISupportErrorInfo> support;
    ASSERT_HRESULT_SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()));
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(entry->dual), S_OK);
    for (const IID* other : {&IID_IDispatch, &IID_IUnknown, &IID_IOrvDeviceUtil, &kUnknownGuid}) {
      // S_FALSE is a success code, so the exact value is compared; a test for success alone could
      // not tell yes from no.
      EXPECT_EQ(support->InterfaceSupportsErrorInfo(*other), S_FALSE) << GuidText(*other);
    }
  }
}

// Unloading takes the cached class objects and the loaded type information with it; a
// new load starts from nothing and serves as before.
class ReloadTest : public ComTest {};

// Loads the library for this call only. The library is declared before the pointers and so
// destroyed after them, on the early return too, because releasing an object runs code inside the
// DLL. DISPID_UNKNOWN stands for failure and cannot equal the 4 the test expects.
DISPID DriveMemberAfterFreshLoad() {
  CalvixLibrary library;
  if (!library.Loaded()) return DISPID_UNKNOWN;
  ComPtr<IClassFactory> factory;
  ComPtr<IDispatch> drive;
  if (FAILED(library.GetClassObject(CLSID_OrvLogicalDriveInfo, IID_IClassFactory, factory.PutVoid())) ||
      FAILED(factory->CreateInstance(nullptr, IID_IDispatch, drive.PutVoid())))
    return DISPID_UNKNOWN;
  const DISPID id = IdOf(drive.Get(), L"MainDrivePath");
  // Both references must go before the check below, since either one would make it S_FALSE.
  drive.Reset();
  factory.Reset();
  EXPECT_EQ(library.CanUnloadNow(), S_OK);
  return id;
}

TEST_F(ReloadTest, AReloadedLibraryServesAgain) {
  EXPECT_EQ(DriveMemberAfterFreshLoad(), 4);
  // Without this the second call might merely reuse the module already loaded, and the test would
  // say nothing about a reload.
  EXPECT_EQ(::GetModuleHandleA("Calvix.dll"), nullptr) << "the library stayed loaded";
  EXPECT_EQ(DriveMemberAfterFreshLoad(), 4);
}

// Threads that ask at once for a class object not made yet: each class object is made once,
// and every thread gets that one. A fresh load, so that no earlier test has made them.
class ConcurrentRequestTest : public ComTest {
 protected:
  static constexpr int kThreads = 16;

  // Every thread waits for one start signal, then asks; the identities answered, null where
  // the call failed.
  static std::vector<IUnknown*> IdentitiesAnsweredAtOnce(const CalvixLibrary& library, REFCLSID clsid,
                                                         std::vector<ComPtr<IUnknown>>& held) {
    // A manual-reset event, not yet signalled: a single SetEvent lets every waiting thread go and
    // stays set for those that arrive late. An auto-reset event would release just one.
    UniqueHandle start(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Sized before any thread starts. Each thread then writes only its own element and nothing is
    // reallocated, so the vectors need no lock.
    held.assign(kThreads, nullptr);
    // Filled with a failure, so that a slot no thread wrote cannot be taken for S_OK.
    std::vector<HRESULT> results(kThreads, E_UNEXPECTED);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      // The index is captured by value, because the loop variable moves on while the thread waits.
      threads.emplace_back([&, i] {
        ::WaitForSingleObject(start.Get(), INFINITE);
        results[i] = library.GetClassObject(clsid, IID_IUnknown, held[i].PutVoid());
      });
    }
    ::SetEvent(start.Get());
    // Joining makes the threads' writes visible here; the results may not be read earlier.
    for (std::thread& thread : threads) thread.join();
    std::vector<IUnknown*> identities;
    for (int i = 0; i < kThreads; ++i) {
      EXPECT_EQ(results[i], S_OK) << "thread " << i;
      // These are borrowed pointers, valid while held keeps its references. A failed call still
      // adds an entry, so position i remains thread i.
      identities.push_back(SUCCEEDED(results[i]) ? held[i].Get() : nullptr);
    }
    return identities;
  }
};

TEST_F(ConcurrentRequestTest, ThreadsAskingAtOnceAllGetTheOneClassObject) {
  // Only a load made by this test guarantees that the class objects do not exist yet, which is why
  // the fixture holds no library of its own.
  ASSERT_EQ(::GetModuleHandleA("Calvix.dll"), nullptr) << "loaded already: its class objects may be made";
  CalvixLibrary library;
  ASSERT_TRUE(library.Loaded()) << "Calvix.dll is not registered";
  for (const ExpectedClass* entry : CreatableClasses()) {
    SCOPED_TRACE(entry->coclass);
    // Holding every reference during the comparison matters: a released object's address could be
    // reused, and two class objects would look like one. Leaving the loop body releases them, so
    // the final check can expect S_OK.
    std::vector<ComPtr<IUnknown>> held;
    const std::vector<IUnknown*> identities = IdentitiesAnsweredAtOnce(library, entry->clsid, held);
    // Rules out the case where every call failed and all the null entries agree with each other.
    ASSERT_NE(identities.front(), nullptr);
    for (IUnknown* identity : identities) EXPECT_EQ(identity, identities.front());
    // The one a later request gets is the same: the one made at once was the one kept.
    ComPtr<IUnknown> later;
    ASSERT_HRESULT_SUCCEEDED(library.GetClassObject(entry->clsid, IID_IUnknown, later.PutVoid()));
    EXPECT_EQ(later.Get(), identities.front());
  }
  EXPECT_EQ(library.CanUnloadNow(), S_OK);
}

class ObjectWithSiteTest : public LifetimeTest {
 protected:
  void SetUp() override {
    LifetimeTest::SetUp();
    ComPtr<IUnknown> printer = Instance(CLSID_OrvPrinterRead);
    ASSERT_TRUE(printer);
    // The local printer pointer ends with SetUp, leaving holder_ as the only reference, so a test
    // can destroy the object by resetting it.
    ASSERT_HRESULT_SUCCEEDED(printer->QueryInterface(IID_IObjectWithSite, holder_.PutVoid()));
  }
  void TearDown() override {
    // Must come before the base TearDown, whose check would otherwise find this object alive.
    holder_.Reset();
    LifetimeTest::TearDown();
  }
  ComPtr<IObjectWithSite> holder_;
};

TEST_F(ObjectWithSiteTest, WithoutASiteGetSiteFailsWithNull) {
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(holder_->GetSite(IID_IUnknown, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(holder_->GetSite(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ObjectWithSiteTest, KeepsOneCountedReferenceToItsSite) {
  CountingUnknown site;
  ASSERT_EQ(holder_->SetSite(&site), S_OK);
  EXPECT_EQ(site.HeldByOthers(), 1u);
  {
    ComPtr<IUnknown> got;
    ASSERT_EQ(holder_->GetSite(IID_IUnknown, got.PutVoid()), S_OK);
    EXPECT_EQ(got.Get(), static_cast<IUnknown*>(&site));
    // GetSite passes the request to the site's own QueryInterface, which adds the second
    // reference; it goes again with the block.
    EXPECT_EQ(site.HeldByOthers(), 2u);
  }
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(holder_->GetSite(IID_IDispatch, &out), E_NOINTERFACE);  // the site's own answer
  EXPECT_EQ(out, nullptr);

  // The site is on this test's stack while holder_ lives on in the fixture, so the object must
  // give up its reference before the test returns.
  ASSERT_EQ(holder_->SetSite(nullptr), S_OK);
  EXPECT_EQ(site.HeldByOthers(), 0u);
  EXPECT_EQ(holder_->GetSite(IID_IUnknown, &out), E_FAIL);
}

TEST_F(ObjectWithSiteTest, ANewSiteReleasesTheOldOneAndTheObjectReleasesItsLast) {
  CountingUnknown first, second;
  ASSERT_EQ(holder_->SetSite(&first), S_OK);
  ASSERT_EQ(holder_->SetSite(&second), S_OK);
  EXPECT_EQ(first.HeldByOthers(), 0u);
  EXPECT_EQ(second.HeldByOthers(), 1u);
  // From a count of 1, a new reference and the release of the old one must come out at 1 again,
  // not at 2 or 0.
  ASSERT_EQ(holder_->SetSite(&second), S_OK);  // the same site again is still held once
  EXPECT_EQ(second.HeldByOthers(), 1u);
  // Destroys the object while the second site is still in scope, so that its last release reaches
  // a living object and can be counted.
  holder_.Reset();
  EXPECT_EQ(second.HeldByOthers(), 0u);
}

}  // namespace
}  // namespace calvix::test
