// The gate of a process that never gave an accepted answer. Nothing here may unlock it:
// every answer given is checked to be a wrong one first.
#include "platform/AutomationOwners.h"
#include "testkit/GateTestHost.h"

#include <cstdlib>
#include <set>
#include <string>
#include <thread>

namespace calvix::test {
namespace {

class GateLockedTest : public ComTest {};

// Kept first: the very first dispatched call of the process, made by DISPID without any
// name lookup, goes through the same check as every later one.
TEST_F(GateLockedTest, FirstCallByDispidIsChecked) {
  ComPtr<IDispatch> registry = CreateByProgId(L"Vandrel.OrvRegUtil");
  ASSERT_TRUE(registry);
  Variant result;
  EXPECT_EQ(
      InvokeWith(registry.Get(), 5, DISPATCH_METHOD, ExtendedMemberNamed(L"WriteValue").args, result.Get(), nullptr),
      E_ACCESSDENIED);
}

TEST_F(GateLockedTest, ClassObjectAnswersItsThreeInterfacesWithOnePointer) {
  for (const std::wstring& progId : GatedProgIds()) {
    ComPtr<ICalvixObjClassFactory> factory = GatedClassObject(progId.c_str());
    ASSERT_TRUE(factory) << progId;
    ComPtr<IUnknown> unknown;
    ComPtr<IClassFactory> classFactory;
    ASSERT_HRESULT_SUCCEEDED(factory.As(unknown));
    ASSERT_HRESULT_SUCCEEDED(factory.As(classFactory));
    EXPECT_EQ(static_cast<void*>(unknown.Get()), static_cast<void*>(factory.Get())) << progId;
    EXPECT_EQ(static_cast<void*>(classFactory.Get()), static_cast<void*>(factory.Get())) << progId;
  }
  CLSID clsid;
  ASSERT_HRESULT_SUCCEEDED(::CLSIDFromProgID(L"Vandrel.OrvPrinterRead", &clsid));
  ComPtr<IUnknown> standard;
  EXPECT_EQ(::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_ICalvixObjClassFactory, standard.PutVoid()),
            E_NOINTERFACE);
}

TEST_F(GateLockedTest, PadHas255CodesFrom1To127) {
  for (const std::wstring& progId : GatedProgIds()) {
    if (progId == L"Vandrel.OrvDeviceUtil") continue;  // kept without a pad, see below
    ComPtr<ICalvixObjClassFactory> factory = GatedClassObject(progId.c_str());
    ASSERT_TRUE(factory) << progId;
    const std::wstring pad = TakePad(factory.Get());
    ASSERT_EQ(pad.size(), 255u) << progId;
    for (wchar_t c : pad) {
      EXPECT_GE(c, 1) << progId;
      EXPECT_LE(c, 127) << progId;
    }
  }
}

TEST_F(GateLockedTest, NullOutPointersAreRefused) {
  ComPtr<ICalvixObjClassFactory> factory = GatedClassObject(L"Vandrel.OrvRegUtil");
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->GetOneTimePad(nullptr), E_POINTER);
  EXPECT_EQ(factory->CreateInstanceWithKey(nullptr, IID_IDispatch, nullptr, nullptr), E_POINTER);
}

// The pad depends on the clock second alone: the C library generator seeded with it.
TEST_F(GateLockedTest, PadsOfOneSecondAreEqualOnAnyClassObjectAndThread) {
  ComPtr<ICalvixObjClassFactory> registry = GatedClassObject(L"Vandrel.OrvRegUtil");
  ASSERT_TRUE(registry);
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::time_t before = std::time(nullptr);
    const std::wstring first = TakePad(registry.Get());
    std::wstring second;
    std::thread other([&second] {
      // Apartment-threaded classes: an STA of its own gets the class object itself, not a proxy.
      ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      if (ComPtr<ICalvixObjClassFactory> files = GatedClassObject(L"Vandrel.OrvFileUtil"))
        second = TakePad(files.Get());
      ::CoUninitialize();
    });
    other.join();
    if (std::time(nullptr) != before) continue;  // the clock moved: try again within one second

    ASSERT_EQ(first.size(), 255u);
    EXPECT_EQ(first, second);
    std::srand(static_cast<unsigned>(before));
    std::wstring expected;
    for (int i = 0; i < 255; ++i) expected += static_cast<wchar_t>(std::rand() % 127 + 1);
    EXPECT_EQ(first, expected);
    return;
  }
  FAIL() << "no two pads within one clock second";
}

// Each class object tests an answer against its own pad.
TEST_F(GateLockedTest, AnswerToAnotherClassObjectsPadIsRejected) {
  ComPtr<ICalvixObjClassFactory> registry = GatedClassObject(L"Vandrel.OrvRegUtil");
  ComPtr<ICalvixObjClassFactory> files = GatedClassObject(L"Vandrel.OrvFileUtil");
  ASSERT_TRUE(registry && files);
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::wstring registryPad = TakePad(registry.Get());
    const std::wstring filesPad = TakePadAfter(files.Get(), std::time(nullptr));
    const wchar_t registryAnswer = RightAnswer(registryPad);
    if (registryAnswer == RightAnswer(filesPad)) continue;  // both pads want the same answer
    Bstr answer = AnswerText(registryAnswer);
    ComPtr<IDispatch> fileUtil = CreateWithAnswer(files.Get(), answer.Get());
    ASSERT_TRUE(fileUtil);
    EXPECT_EQ(
        InvokeByName(fileUtil.Get(), L"WriteTextFile", DISPATCH_METHOD, ExtendedMemberNamed(L"WriteTextFile").args),
        E_ACCESSDENIED);
    return;
  }
  FAIL() << "no two pads with different answers";
}

// Only the first character counts; a wrong one is wrong whatever follows, even the right one.
TEST_F(GateLockedTest, RejectedAnswerStillCreatesAnObjectThatStaysLocked) {
  ComPtr<ICalvixObjClassFactory> factory = GatedClassObject(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(factory);
  const std::wstring pad = TakePad(factory.Get());
  const wchar_t right = RightAnswer(pad);
  const wchar_t wrong = right == L'A' ? L'B' : L'A';
  const std::wstring rightText(1, right);
  Bstr answer = AnswerText(wrong, rightText.c_str());
  ComPtr<IDispatch> spooler = CreateWithAnswer(factory.Get(), answer.Get());
  ASSERT_TRUE(spooler);
  EXPECT_EQ(InvokeByName(spooler.Get(), L"SetDefaultPrinter", DISPATCH_METHOD,
                         ExtendedMemberNamed(L"SetDefaultPrinter").args),
            E_ACCESSDENIED);
  EXPECT_EQ(InvokeByName(spooler.Get(), L"SetDefaultPrinter", DISPATCH_METHOD,
                         ExtendedMemberNamed(L"SetDefaultPrinter").args),
            E_ACCESSDENIED);
}

TEST_F(GateLockedTest, EmptyAndNullAnswersCountAsByteZero) {
  ComPtr<ICalvixObjClassFactory> factory = GatedClassObject(L"Vandrel.OrvIniFileUtil");
  ASSERT_TRUE(factory);
  std::wstring pad = TakePad(factory.Get());
  // Byte 0 would be the right answer for this pad: take one that wants another.
  while (RightAnswer(pad) == 0) pad = TakePadAfter(factory.Get(), std::time(nullptr));
  Bstr empty(L"");
  for (BSTR answer : {empty.Get(), static_cast<BSTR>(nullptr)}) {
    ComPtr<IDispatch> ini = CreateWithAnswer(factory.Get(), answer);
    ASSERT_TRUE(ini);
    EXPECT_EQ(InvokeByName(ini.Get(), L"WriteProfileString", DISPATCH_METHOD,
                           ExtendedMemberNamed(L"WriteProfileString").args),
              E_ACCESSDENIED);
  }
}

// This program never asks OrvDeviceUtil's class object for a pad: it accepts nothing, not
// even the answers that a zeroed pad would want.
TEST_F(GateLockedTest, ClassObjectWithoutAPadAcceptsNothing) {
  ComPtr<ICalvixObjClassFactory> factory = GatedClassObject(L"Vandrel.OrvDeviceUtil");
  ASSERT_TRUE(factory);
  ComPtr<IDispatch> created = CreateWithAnswer(factory.Get(), nullptr);
  EXPECT_TRUE(created);
  for (wchar_t first = 0; first < 256; ++first) {
    Bstr answer = AnswerText(first);
    EXPECT_TRUE(CreateWithAnswer(factory.Get(), answer.Get()));
  }
  ComPtr<IDispatch> registry = CreateByProgId(L"Vandrel.OrvRegUtil");
  ASSERT_TRUE(registry);
  EXPECT_EQ(InvokeByName(registry.Get(), L"WriteValue", DISPATCH_METHOD, ExtendedMemberNamed(L"WriteValue").args),
            E_ACCESSDENIED);
}

TEST_F(GateLockedTest, RefusedAggregationCreatesNothing) {
  ComPtr<ICalvixObjClassFactory> factory = GatedClassObject(L"Vandrel.OrvRegUtil");
  ComPtr<IDispatch> outer = CreateByProgId(L"Vandrel.OrvPrinterRead");
  ASSERT_TRUE(factory && outer);
  ComPtr<IUnknown> created;
  EXPECT_EQ(factory->CreateInstanceWithKey(outer.Get(), IID_IDispatch, nullptr, created.PutVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_FALSE(created);
}

// What the refusal tells a caller to do, naming the member.
std::wstring RefusalText(const wchar_t* member) {
  return std::wstring(member) + L" changes the machine and runs only under the trusted host (calvixhost.exe)";
}

// Every extended member, by name and by DISPID, as a method and as a script host calls a
// method: refused before it runs, with the caller's result untouched and nothing changed. The
// refusal carries a record that says what to do, with the class's versioned ProgID as source:
// in the caller's exception record (the call then fails as a member's failure does), or on the
// thread for a caller that passed none.
TEST_F(GateLockedTest, ExtendedMembersAreRefusedWithARecordAndChangeNothing) {
  PrepareSideEffects();
  const SideEffects before = ReadSideEffects();
  ASSERT_TRUE(before.keptKey);
  for (const ExtendedMember& member : ExtendedMembers()) {
    ComPtr<IDispatch> object = CreateByProgId(member.progId);
    ASSERT_TRUE(object) << member.progId;
    const std::wstring source = std::wstring(member.progId) + L".1";
    for (WORD flags : {WORD{DISPATCH_METHOD}, WORD{DISPATCH_METHOD | DISPATCH_PROPERTYGET}}) {
      SCOPED_TRACE(std::wstring(member.name) + L" flags " + std::to_wstring(flags));
      EXPECT_EQ(IdOf(object.Get(), member.name), member.id);
      EXPECT_EQ(InvokeByName(object.Get(), member.name, flags, member.args), E_ACCESSDENIED);

      Variant result;
      V_VT(result.Get()) = VT_I4;
      V_I4(result.Get()) = 4711;
      ExceptionInfo exception;
      ::SetErrorInfo(0, nullptr);
      // InvokeWith unwraps DISP_E_EXCEPTION into the status the exception record holds.
      EXPECT_EQ(InvokeWith(object.Get(), member.id, flags, member.args, result.Get(), &exception), E_ACCESSDENIED);
      EXPECT_EQ(result.Type(), VT_I4);
      EXPECT_EQ(V_I4(result.Get()), 4711);
      EXPECT_EQ(exception.scode, E_ACCESSDENIED);
      EXPECT_EQ(TextOf(exception.bstrDescription), RefusalText(member.name));
      EXPECT_EQ(TextOf(exception.bstrSource), source);
      EXPECT_FALSE(TakeErrorRecord().present) << "the record went to the caller's exception record";
      exception.Clear();

      EXPECT_EQ(InvokeWith(object.Get(), member.id, flags, member.args, result.Get(), nullptr), E_ACCESSDENIED);
      const ErrorRecord record = TakeErrorRecord();
      ASSERT_TRUE(record.present);
      EXPECT_EQ(record.description, RefusalText(member.name));
      EXPECT_EQ(record.source, source);
    }
  }
  EXPECT_EQ(ReadSideEffects(), before);
  CleanSideEffects();
}

// Members that are not extended run (those not built yet answer E_NOTIMPL, from their own code).
TEST_F(GateLockedTest, OtherMembersPassTheGate) {
  struct Member {
    const wchar_t* progId;
    DISPID id;
    WORD flags;
    std::vector<Arg> args;
  };
  const Member members[] = {
      {L"Vandrel.OrvRegUtil", 1, DISPATCH_METHOD, {{Arg::Text, L"HKCU\\Software\\Vandrel\\CalvixGateTest\\None"}}},
      {L"Vandrel.OrvSpoolerEnum", 2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}},
      {L"Vandrel.OrvFileUtil", 7, DISPATCH_METHOD, {{Arg::Text, L"C:\\"}}},
      {L"Vandrel.OrvIniFileUtil", 1, DISPATCH_METHOD, {{Arg::Text, L"C:\\calvix-gate-none.ini"}}},
      {L"Vandrel.OrvDeviceUtil", 1, DISPATCH_METHOD, {}},
      {L"Vandrel.OrvOperatingSystem", 1, DISPATCH_PROPERTYGET, {}},
      {L"Vandrel.OrvLogicalDriveInfo", 4, DISPATCH_PROPERTYGET, {}},
      {L"Vandrel.OrvSystemBoardInfo", 1, DISPATCH_PROPERTYGET, {}},
  };
  for (const Member& member : members) {
    ComPtr<IDispatch> object = CreateByProgId(member.progId);
    ASSERT_TRUE(object) << member.progId;
    Variant result;
    ExceptionInfo exception;
    EXPECT_TRUE(MemberRan(InvokeWith(object.Get(), member.id, member.flags, member.args, result.Get(), &exception)))
        << member.progId << " DISPID " << member.id;
  }
  std::set<std::wstring> covered;
  for (const Member& member : members) covered.insert(member.progId);
  for (const std::wstring& progId : GatedProgIds())
    EXPECT_TRUE(covered.contains(progId))
        << progId << ", a gated class, has no row in OtherMembersPassTheGate (src/gate/tests/GateLockedTest.cpp)";
}

// The member lookup answers first, before the dispatcher could say DISP_E_MEMBERNOTFOUND.
TEST_F(GateLockedTest, UnknownMemberGivesTheLookupFailure) {
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ComPtr<IDispatch> registry = CreateByProgId(L"Vandrel.OrvRegUtil");
  ASSERT_TRUE(spooler && registry);
  Variant result;
  EXPECT_EQ(InvokeWith(spooler.Get(), 4, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, result.Get(), nullptr),
            TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(InvokeWith(registry.Get(), 99, DISPATCH_METHOD, {}, result.Get(), nullptr), TYPE_E_ELEMENTNOTFOUND);
  // A kind the member does not have.
  EXPECT_EQ(InvokeWith(registry.Get(), 1, DISPATCH_PROPERTYPUT, {}, result.Get(), nullptr), TYPE_E_ELEMENTNOTFOUND);
}

// Calls straight through the dual interface's slots do not pass through Invoke.
TEST_F(GateLockedTest, DirectInterfaceCallsAreNotGated) {
  ComPtr<IDispatch> object = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(object);
  ComPtr<IOrvSpoolerEnum> spooler;
  ASSERT_HRESULT_SUCCEEDED(object.As(spooler));
  Bstr name(L"Calvix Gate Test Printer");
  VARIANT printer;
  V_VT(&printer) = VT_BSTR;
  V_BSTR(&printer) = name.Get();
  EXPECT_TRUE(MemberRan(spooler->ClearPrintQueue(printer)));
}

}  // namespace
}  // namespace calvix::test
