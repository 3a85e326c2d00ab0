// The gate of a process that a native host unlocks. The unlock cannot be undone, so the
// first test walks the whole way from locked to unlocked; the later ones rely on it.
#include "platform/AutomationOwners.h"
#include "testkit/GateTestHost.h"

#include <memory>

namespace calvix::test {
namespace {

// The unlock lasts as long as the library stays loaded, and the last CoUninitialize of a
// test would unload it: the program keeps it loaded from start to end, as a host would.
class KeepLibraryLoaded : public ::testing::Environment {
 public:
  void SetUp() override {
    library_ = std::make_unique<CalvixLibrary>();
    ASSERT_TRUE(library_->Loaded());
  }
  void TearDown() override { library_.reset(); }

 private:
  std::unique_ptr<CalvixLibrary> library_;
};
const auto* const g_keepLoaded = ::testing::AddGlobalTestEnvironment(new KeepLibraryLoaded);

class GateUnlockTest : public ComTest {
 protected:
  static void TearDownTestSuite() { CleanSideEffects(); }
};

HRESULT CallMember(const ExtendedMember& member, WORD flags) {
  ComPtr<IDispatch> object = CreateByProgId(member.progId);
  if (!object) return E_FAIL;
  Variant result;
  ExceptionInfo exception;
  const HRESULT hr = InvokeWith(object.Get(), member.id, flags, member.args, result.Get(), &exception);
  return hr;
}

// OrvSystemBoardInfo's own members are never gated, yet its class object unlocks the others;
// the answer unlocks although the aggregation it asks for is refused, and only its first
// character counts.
TEST_F(GateUnlockTest, RightAnswerToTheSystemBoardClassObjectUnlocksEveryClass) {
  PrepareSideEffects();
  const std::vector<ExtendedMember> members = ExtendedMembers();
  for (const ExtendedMember& member : members)
    ASSERT_EQ(CallMember(member, DISPATCH_METHOD), E_ACCESSDENIED) << member.name;

  ComPtr<ICalvixObjClassFactory> board = GatedClassObject(L"Vandrel.OrvSystemBoardInfo");
  ComPtr<IDispatch> outer = CreateByProgId(L"Vandrel.OrvPrinterRead");
  ASSERT_TRUE(board && outer);
  const std::wstring pad = TakePad(board.Get());
  ASSERT_EQ(pad.size(), 255u);
  const wchar_t right = RightAnswer(pad);
  Bstr answer = AnswerText(right, L"\x7F anything after the first character");
  ComPtr<IUnknown> created;
  EXPECT_EQ(board->CreateInstanceWithKey(outer.Get(), IID_IDispatch, answer.Get(), created.PutVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_FALSE(created);

  for (const ExtendedMember& member : members) {
    EXPECT_TRUE(MemberRan(CallMember(member, DISPATCH_METHOD))) << member.name;
    EXPECT_TRUE(MemberRan(CallMember(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET))) << member.name;
  }
}

TEST_F(GateUnlockTest, UnlockHoldsForNewObjectsAndCallsByName) {
  for (const ExtendedMember& member : ExtendedMembers()) {
    ComPtr<IDispatch> object = CreateByProgId(member.progId);
    ASSERT_TRUE(object) << member.progId;
    EXPECT_TRUE(MemberRan(InvokeByName(object.Get(), member.name, DISPATCH_METHOD, member.args))) << member.name;
  }
}

// The member lookup still answers for a DISPID without a member.
TEST_F(GateUnlockTest, UnknownMemberStillGivesTheLookupFailure) {
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  Variant result;
  EXPECT_EQ(InvokeWith(spooler.Get(), 4, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, result.Get(), nullptr),
            TYPE_E_ELEMENTNOTFOUND);
}

}  // namespace
}  // namespace calvix::test
