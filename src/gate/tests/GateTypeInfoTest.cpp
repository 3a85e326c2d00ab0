// The two type-information lookups of the gate, checked member by member on the views
// the server holds: a wrong offset would read an empty datum and let a member through.
#include "platform/AutomationOwners.h"
#include "testkit/ComTestKit.h"

#include <set>
#include <string>
#include <vector>

#include "calvix/Contract.h"
#include "com/TypeInfoHolder.h"
#include "gate/GatedDispatch.h"
#include "testkit/ExpectedClasses.h"

namespace calvix::test {
using namespace calvix::gate;
namespace {

struct GatedInterface {
  const char* name;
  com::TypeInfoHolder& (*holder)();
  std::set<std::wstring> extended;
};

const std::vector<GatedInterface>& GatedInterfaces() {
  static const std::vector<GatedInterface> interfaces = {
      {"IOrvDeviceUtil", &com::TypeInfoOf<IOrvDeviceUtil>, {}},
      {"IOrvFileUtil", &com::TypeInfoOf<IOrvFileUtil>, {L"WriteTextFile"}},
      {"IOrvIniFileUtil", &com::TypeInfoOf<IOrvIniFileUtil>, {L"WriteProfileString", L"WriteIniFromXml"}},
      {"IOrvLogicalDriveInfo", &com::TypeInfoOf<IOrvLogicalDriveInfo>, {}},
      {"IOrvRegUtil", &com::TypeInfoOf<IOrvRegUtil>, {L"WriteValue", L"CreateKey", L"DeleteRegPath"}},
      {"IOrvOperatingSystem", &com::TypeInfoOf<IOrvOperatingSystem>, {}},
      {"IOrvSpoolerEnum",
       &com::TypeInfoOf<IOrvSpoolerEnum>,
       {L"SetDefaultPrinter", L"RemovePrinter", L"AddPrinter", L"ClearPrintQueue"}},
  };
  return interfaces;
}

ComPtr<ITypeInfo2> DispatchView(com::TypeInfoHolder& holder) {
  ITypeInfo* info = nullptr;
  ComPtr<ITypeInfo2> extended;
  if (SUCCEEDED(holder.Load(LOCALE_USER_DEFAULT, &info))) info->QueryInterface(IID_ITypeInfo2, extended.PutVoid());
  return extended;
}

ComPtr<ITypeInfo2> InterfaceView(ITypeInfo2* dispatchView) {
  HREFTYPE reference = 0;
  ComPtr<ITypeInfo> view;
  ComPtr<ITypeInfo2> extended;
  if (SUCCEEDED(dispatchView->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference)) &&
      SUCCEEDED(dispatchView->GetRefTypeInfo(reference, view.Put())))
    view.As(extended);
  return extended;
}

TYPEKIND KindOf(ITypeInfo2* info) {
  TYPEKIND kind = TKIND_MAX;
  info->GetTypeKind(&kind);
  return kind;
}

// Walks every function of the view: the member lookup plus the offset must give back the
// function's own position, and the datum must be there exactly on the extended members.
// Returns the names found extended.
std::set<std::wstring> CheckEveryMemberLands(ITypeInfo2* view, UINT offset, const char* where) {
  std::set<std::wstring> extended;
  TypeAttributes attributes;
  EXPECT_HRESULT_SUCCEEDED(attributes.Load(view));
  if (!attributes) return extended;
  const UINT functions = attributes->cFuncs;
  for (UINT position = offset; position < functions; ++position) {
    FunctionDescription function;
    EXPECT_HRESULT_SUCCEEDED(function.Load(view, position));
    if (!function) continue;
    const MEMBERID id = function->memid;
    const INVOKEKIND kind = function->invkind;
    Bstr name;
    view->GetDocumentation(id, name.Put(), nullptr, nullptr, nullptr);

    UINT index = 0;
    EXPECT_EQ(view->GetFuncIndexOfMemId(id, kind, &index), S_OK) << where << ": member " << id;
    EXPECT_EQ(index + offset, position) << where << ": member " << id;
    // A script host's method call names two kinds at once.
    UINT both = 0;
    EXPECT_EQ(view->GetFuncIndexOfMemId(id, static_cast<INVOKEKIND>(DISPATCH_METHOD | DISPATCH_PROPERTYGET), &both),
              S_OK);
    EXPECT_EQ(both, index) << where << ": member " << id;

    Variant datum;
    EXPECT_EQ(view->GetFuncCustData(index + offset, GUID_ExtendedMember, datum.Get()), S_OK);
    if (datum.Type() != VT_EMPTY) extended.insert(std::wstring(name.View()));
  }
  return extended;
}

class GateTypeInfoTest : public ComTest {};

TEST_F(GateTypeInfoTest, DispatchViewNumbersTheMemberLookupWithoutTheSevenInheritedMembers) {
  for (const GatedInterface& gated : GatedInterfaces()) {
    ComPtr<ITypeInfo2> view = DispatchView(gated.holder());
    ASSERT_TRUE(view) << gated.name;
    EXPECT_EQ(KindOf(view.Get()), TKIND_DISPATCH) << gated.name;
    UINT offset = 99;
    ASSERT_HRESULT_SUCCEEDED(FuncDescOffset(view.Get(), &offset));
    EXPECT_EQ(offset, 7u) << gated.name;
    EXPECT_EQ(CheckEveryMemberLands(view.Get(), offset, gated.name), gated.extended) << gated.name;
  }
}

TEST_F(GateTypeInfoTest, InterfaceViewNumbersBothLookupsAlike) {
  for (const GatedInterface& gated : GatedInterfaces()) {
    ComPtr<ITypeInfo2> dispatchView = DispatchView(gated.holder());
    ASSERT_TRUE(dispatchView) << gated.name;
    ComPtr<ITypeInfo2> view = InterfaceView(dispatchView.Get());
    ASSERT_TRUE(view) << gated.name;
    EXPECT_EQ(KindOf(view.Get()), TKIND_INTERFACE) << gated.name;
    UINT offset = 99;
    ASSERT_HRESULT_SUCCEEDED(FuncDescOffset(view.Get(), &offset));
    EXPECT_EQ(offset, 0u) << gated.name;
    EXPECT_EQ(CheckEveryMemberLands(view.Get(), offset, gated.name), gated.extended) << gated.name;
  }
}

// Every class whose Invoke runs the gate has its interface in the table above.
TEST_F(GateTypeInfoTest, EveryGatedClassHasARow) {
  std::set<std::string> rows;
  for (const GatedInterface& gated : GatedInterfaces()) rows.insert(gated.name);
  for (const ExpectedClass* entry : ExpectedClassesWhere([](const ExpectedClass& c) { return c.gatedDispatch; })) {
    EXPECT_TRUE(rows.contains(entry->dualInterface))
        << entry->dualInterface << " (of " << entry->coclass << ", whose Invoke runs the gate) has no row in "
        << "GatedInterfaces() (src/gate/tests/GateTypeInfoTest.cpp)";
    rows.erase(entry->dualInterface);
  }
  for (const std::string& name : rows) ADD_FAILURE() << name << " has a row in GatedInterfaces() but no gated class";
}

// Why the offset matters: without it the datum lookup reads another function and answers
// S_OK with nothing, which would let the member through.
TEST_F(GateTypeInfoTest, DatumLookupAtTheBareMemberIndexFindsNothing) {
  ComPtr<ITypeInfo2> view = DispatchView(com::TypeInfoOf<IOrvRegUtil>());
  ASSERT_TRUE(view);
  UINT index = 0;
  ASSERT_EQ(view->GetFuncIndexOfMemId(5, INVOKE_FUNC, &index), S_OK);  // WriteValue
  Variant datum;
  EXPECT_EQ(view->GetFuncCustData(index, GUID_ExtendedMember, datum.Get()), S_OK);
  EXPECT_EQ(datum.Type(), VT_EMPTY);
}

// The system board's interface derives from another dual interface, so its dispatch view
// puts the base's ten members before its own as well; the gate is not used on it, and its
// type library marks none of its members.
TEST_F(GateTypeInfoTest, SystemBoardInterfaceHasNoExtendedMembers) {
  ComPtr<ITypeInfo2> view = DispatchView(com::TypeInfoOf<IOrvSystemBoardInfo2>());
  ASSERT_TRUE(view);
  TypeAttributes attributes;
  ASSERT_HRESULT_SUCCEEDED(attributes.Load(view.Get()));
  const UINT functions = attributes->cFuncs;
  UINT offset = 0;
  ASSERT_HRESULT_SUCCEEDED(FuncDescOffset(view.Get(), &offset));
  EXPECT_EQ(offset, 7u + 10u);
  for (UINT position = 0; position < functions; ++position) {
    Variant datum;
    EXPECT_EQ(view->GetFuncCustData(position, GUID_ExtendedMember, datum.Get()), S_OK);
    EXPECT_EQ(datum.Type(), VT_EMPTY) << "function " << position;
  }
}

}  // namespace
}  // namespace calvix::test
