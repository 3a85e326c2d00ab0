// The registered type library against the expected contract, and the dispatch that
// objects answer from it.
#include "platform/AutomationOwners.h"
#include "testkit/ComTestKit.h"
#include "testkit/ExpectedClasses.h"

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace calvix::test {
namespace {

// One row stands for one function description, so a property with a getter and a setter takes two
// rows. Rows of an interface must stand in declaration order, because they are compared as a list.
struct ExpectedMember {
  const wchar_t* interfaceName;
  const wchar_t* name;
  DISPID dispid;
  int invokeKind;
  int parameterCount;
  const wchar_t* help;
  bool extended;
  bool bindable;
};
// The member count covers only the interface's own functions, not those of its base.
struct ExpectedInterface {
  const wchar_t* name;
  const wchar_t* base;
  bool nonextensible;
  int memberCount;
  const wchar_t* help;
};
// Holds only the default interface; ExpectedImplementedInterfacesOf adds the further ones of the
// classes that have them.
struct ExpectedCoclass {
  const wchar_t* name;
  const wchar_t* defaultInterface;
  const wchar_t* help;
};
#include "contract/tests/ExpectedContract.inc"

// Three methods of IUnknown plus four of IDispatch, so QueryInterface is at index 0 and Invoke at
// index 6.
constexpr unsigned kInheritedDispatchMembers = 7;  // IUnknown and IDispatch

// Owns the array that the GetAll...CustData calls allocate. It cannot be copied, since two owners
// would free the same array.
class CustomData {
 public:
  CustomData() = default;
  ~CustomData() { ::ClearCustData(&data_); }
  CustomData(const CustomData&) = delete;
  CustomData& operator=(const CustomData&) = delete;
  // Clears what an earlier call left before lending the structure out, so that filling it again
  // does not leak.
  CUSTDATA* Put() {
    ::ClearCustData(&data_);
    return &data_;
  }
  const CUSTDATA& Get() const { return data_; }

 private:
  // Zeroed, so that clearing an object that was never filled finds nothing to free.
  CUSTDATA data_{};
};

// ---- Reading names and shapes -------------------------------------------------------------

struct Documentation {
  std::wstring name;
  std::wstring help;
};

// The default id, MEMBERID_NIL, asks for the texts of the type itself instead of one of its
// members.
Documentation DocumentationOf(ITypeInfo* info, MEMBERID id = MEMBERID_NIL) {
  Bstr name, help;
  info->GetDocumentation(id, name.Put(), help.Put(), nullptr, nullptr);
  return {std::wstring(name.View()), std::wstring(help.View())};
}

std::wstring NameOf(ITypeInfo* info) { return DocumentationOf(info).name; }

// Index 0 of an interface is its base, and -1 leads from one half of a dual interface to the
// other. The result is empty when either call fails, so callers test it before use.
ComPtr<ITypeInfo> ImplementedType(ITypeInfo* info, int index) {
  HREFTYPE reference = 0;
  ComPtr<ITypeInfo> implemented;
  if (SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(index), &reference)))
    info->GetRefTypeInfo(reference, implemented.Put());
  return implemented;
}

// The interface half carries this flag too, so it does not tell the two halves apart; callers pass
// the type as the library lists it. Attributes that cannot be read count as not dual.
bool IsDual(ITypeInfo* info) {
  TypeAttributes attr(info);
  return attr && (attr->wTypeFlags & TYPEFLAG_FDUAL);
}

// The view whose functions are the interface's own members in declaration order: the
// interface half of a dual interface, the type itself for a dispatch-only interface.
ComPtr<ITypeInfo> OwnMembersView(ITypeInfo* info) {
  return IsDual(info) ? ImplementedType(info, -1) : ComPtr<ITypeInfo>(info);
}

// Gives 0 for unreadable attributes, which makes loops over the functions do nothing. The tests
// therefore also compare counts or whole lists, so that an unreadable type cannot pass as an empty
// one.
UINT FunctionCount(ITypeInfo* info) {
  TypeAttributes attr(info);
  return attr ? attr->cFuncs : 0;
}

// Custom data can only be read through ITypeInfo2. The result is empty if the type information
// does not offer it.
ComPtr<ITypeInfo2> Extended(ITypeInfo* info) {
  ComPtr<ITypeInfo2> extended;
  info->QueryInterface(IID_ITypeInfo2, extended.PutVoid());
  return extended;
}

// What the table says about one member, read back from the library.
struct MemberFacts {
  std::wstring name;
  DISPID dispid = 0;
  int invokeKind = 0;
  int parameterCount = 0;
  std::wstring help;
  WORD functionFlags = 0;
  // Compares every field, so a new field takes part in the list comparisons at once and must be
  // filled by both FactsOf functions.
  bool operator==(const MemberFacts&) const = default;
};

// GoogleTest finds this through the argument's namespace when a comparison fails, so it must stay
// in the namespace of MemberFacts; otherwise the message would show raw bytes.
void PrintTo(const MemberFacts& m, std::ostream* os) {
  *os << std::string(m.name.begin(), m.name.end()) << " id " << m.dispid << " kind " << m.invokeKind << " params "
      << m.parameterCount << " flags " << m.functionFlags << " help \"" << std::string(m.help.begin(), m.help.end())
      << "\"";
}

// The whole flag word is compared later: a bindable row expects exactly FUNCFLAG_FBINDABLE and any
// other row 0, so a hidden or restricted member in the library fails the test.
MemberFacts FactsOf(const ExpectedMember& row) {
  return {.name = row.name,
          .dispid = row.dispid,
          .invokeKind = row.invokeKind,
          .parameterCount = row.parameterCount,
          .help = row.help,
          .functionFlags = static_cast<WORD>(row.bindable ? FUNCFLAG_FBINDABLE : 0)};
}

// For the interface half of a dual interface, cParams counts the result parameter as well: a
// method with two inputs and a result has 3.
MemberFacts FactsOf(ITypeInfo* info, const FUNCDESC& function) {
  const Documentation doc = DocumentationOf(info, function.memid);
  return {doc.name, function.memid, function.invkind, function.cParams, doc.help, function.wFuncFlags};
}

// Keeps the order of the table. A name without rows gives an empty list, not an error.
std::vector<MemberFacts> ExpectedMembersOf(const std::wstring& interfaceName) {
  std::vector<MemberFacts> members;
  for (const ExpectedMember& row : kExpectedMembers)
    if (interfaceName == row.interfaceName) members.push_back(FactsOf(row));
  return members;
}

// A function that cannot be read is left out, so the list comes out shorter than the table and the
// comparison fails.
std::vector<MemberFacts> MembersOf(ITypeInfo* own) {
  std::vector<MemberFacts> members;
  for (UINT i = 0; i < FunctionCount(own); ++i)
    if (FunctionDescription function(own, i); function) members.push_back(FactsOf(own, *function));
  return members;
}

// The interface name keeps members of the same name apart when the members of all interfaces are
// gathered in one set.
std::wstring Qualified(const std::wstring& interfaceName, const std::wstring& member) {
  return interfaceName + L"." + member;
}

// The members that carry the extended-member datum with its text; any other custom
// datum on a member is collected as well, so that the test sees it.
struct MemberCustomData {
  std::set<std::wstring> extended;
  std::set<std::wstring> other;
};

// Returns void because GoogleTest's ASSERT macros need it, and so hands its results out through
// found. A failed assertion here ends this function but not the test that called it.
void CollectMemberCustomData(const std::wstring& interfaceName, ITypeInfo* own, MemberCustomData& found) {
  ComPtr<ITypeInfo2> extended = Extended(own);
  ASSERT_TRUE(extended) << std::string(interfaceName.begin(), interfaceName.end());
  for (UINT i = 0; i < FunctionCount(own); ++i) {
    FunctionDescription function(own, i);
    const std::wstring member = Qualified(interfaceName, DocumentationOf(own, function->memid).name);
    CustomData data;
    // This call takes the function's index, the same i as above, and not its DISPID.
    ASSERT_HRESULT_SUCCEEDED(extended->GetAllFuncCustData(i, data.Put()));
    for (ULONG k = 0; k < data.Get().cCustData; ++k) {
      const CUSTDATAITEM& item = data.Get().prgCustData[k];
      // The type is tested before the text is read, as V_BSTR is only meaningful for VT_BSTR. A
      // datum with the right identifier but another text counts as other, which must stay empty.
      const bool isExtended = item.guid == GUID_ExtendedMember && V_VT(&item.varValue) == VT_BSTR &&
                              std::wstring_view(V_BSTR(&item.varValue)) == kExpectedExtendedMemberText;
      (isExtended ? found.extended : found.other).insert(member);
    }
    for (SHORT p = 0; p < function->cParams; ++p) {
      CustomData parameterData;
      ASSERT_HRESULT_SUCCEEDED(extended->GetAllParamCustData(i, static_cast<UINT>(p), parameterData.Put()));
      // No parameter is expected to carry custom data, so even the extended-member datum would be
      // reported when it sits on a parameter.
      if (parameterData.Get().cCustData != 0) found.other.insert(member + L" parameter " + std::to_wstring(p));
    }
  }
}

// The failure value can never equal the expected 0, so a type whose data cannot be read fails the
// test instead of passing as empty.
ULONG TypeCustomDataCount(ITypeInfo* info) {
  ComPtr<ITypeInfo2> extended = Extended(info);
  CustomData data;
  if (!extended || FAILED(extended->GetAllCustData(data.Put()))) return ~0UL;
  return data.Get().cCustData;
}

struct ImplementedInterface {
  std::wstring name;
  int flags = 0;
  bool operator==(const ImplementedInterface&) const = default;
};

void PrintTo(const ImplementedInterface& i, std::ostream* os) {
  *os << std::string(i.name.begin(), i.name.end()) << " flags " << i.flags;
}

// The list keeps the library's order. An interface that cannot be resolved still takes its place
// under a marker name, so the mismatch shows up in the message.
std::vector<ImplementedInterface> ImplementedInterfacesOf(ITypeInfo* coclass) {
  std::vector<ImplementedInterface> list;
  TypeAttributes attr(coclass);
  for (int k = 0; attr && k < attr->cImplTypes; ++k) {
    INT flags = 0;
    coclass->GetImplTypeFlags(static_cast<UINT>(k), &flags);
    ComPtr<ITypeInfo> implemented = ImplementedType(coclass, k);
    list.push_back({implemented ? NameOf(implemented.Get()) : L"<unresolved>", flags});
  }
  return list;
}

std::vector<ImplementedInterface> ExpectedImplementedInterfacesOf(const ExpectedCoclass& row) {
  // The default interface comes first, and the additions below follow in the order the library
  // lists them, because the lists are compared element by element.
  std::vector<ImplementedInterface> list{{row.defaultInterface, IMPLTYPEFLAG_FDEFAULT}};
  const std::wstring name = row.name;
  // The event interface is the default among the source interfaces, so its flags are 1 | 2 = 3,
  // next to the 1 of the ordinary default interface.
  if (name == L"SpoolerEnum") list.push_back({L"_IOrvSpoolerEnumEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE});
  if (name == L"OrvSystemBoardInfo") list.push_back({L"IOrvSystemBoardInfo", 0});
  return list;
}

// Cuts each character down to one byte, which is right only for ASCII; it serves for messages and
// traces, not for comparisons.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// ---- The registered library ---------------------------------------------------------------

class ContractTest : public ComTest {
 protected:
  // The library is found through its registry entry, so it must be registered before these tests
  // run. If an assertion fails here, GoogleTest skips the test body.
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_HRESULT_SUCCEEDED(::LoadRegTypeLib(LIBID_CalvixLib, kExpectedLibraryMajor, kExpectedLibraryMinor,
                                              LOCALE_NEUTRAL, library_.Put()));
    for (UINT i = 0; i < library_->GetTypeInfoCount(); ++i) {
      ComPtr<ITypeInfo> info;
      ASSERT_HRESULT_SUCCEEDED(library_->GetTypeInfo(i, info.Put()));
      const std::wstring name = NameOf(info.Get());
      // The map would silently drop a second type of the same name, so a failed insertion is
      // treated as an error.
      ASSERT_TRUE(types_.emplace(name, info).second) << "two types named " << Narrow(name);
    }
  }
  // Releases the type information and the library before the base fixture is torn down; left to
  // the destructors, they would be released only after it.
  void TearDown() override {
    types_.clear();
    library_.Reset();
    ComTest::TearDown();
  }

  // Lends a pointer that the map owns and that is valid until TearDown. An unknown name gives
  // null, which callers check before reading the type.
  ITypeInfo* Type(const std::wstring& name) const {
    const auto found = types_.find(name);
    return found == types_.end() ? nullptr : found->second.Get();
  }

  ComPtr<ITypeLib> library_;
  std::map<std::wstring, ComPtr<ITypeInfo>> types_;
};

TEST_F(ContractTest, LibraryIsCalvixLibVersionOneLanguageNeutralForItsModulesPlatform) {
  Bstr name, help;
  ASSERT_HRESULT_SUCCEEDED(library_->GetDocumentation(MEMBERID_NIL, name.Put(), help.Put(), nullptr, nullptr));
  EXPECT_EQ(name.View(), kExpectedLibraryName);
  EXPECT_EQ(help.View(), kExpectedLibraryHelp);

  LibraryAttributes attributes;
  ASSERT_HRESULT_SUCCEEDED(attributes.Load(library_.Get()));
  const TLIBATTR copy = *attributes;
  EXPECT_EQ(copy.guid, LIBID_CalvixLib);
  EXPECT_EQ(copy.wMajorVerNum, kExpectedLibraryMajor);
  EXPECT_EQ(copy.wMinorVerNum, kExpectedLibraryMinor);
  EXPECT_EQ(copy.lcid, 0u);
  EXPECT_EQ(copy.syskind, OwnLibraryPlatform());
}

TEST_F(ContractTest, HoldsExactlyTheExpectedTypesOfTheirKinds) {
  EXPECT_EQ(library_->GetTypeInfoCount(), kExpectedTypeInfoCount);

  std::set<std::wstring> expectedCoclasses, expectedDuals, expectedDispatchOnly;
  for (const ExpectedCoclass& row : kExpectedCoclasses) expectedCoclasses.insert(row.name);
  // The event interface is the one expected to be dispatch-only; every other row of the table must
  // be dual.
  for (const ExpectedInterface& row : kExpectedInterfaces)
    (std::wstring_view(row.name) == L"_IOrvSpoolerEnumEvents" ? expectedDispatchOnly : expectedDuals).insert(row.name);

  std::set<std::wstring> coclasses, duals, dispatchOnly, others;
  for (const auto& [name, info] : types_) {
    TypeAttributes attr(info.Get());
    ASSERT_TRUE(attr);
    // A library lists a dual interface as TKIND_DISPATCH with the dual flag, so the flag is what
    // separates it from a dispatch-only one. Anything else, such as an enumeration, a structure or
    // a plain interface, lands in others, which must be empty.
    if (attr->typekind == TKIND_COCLASS)
      coclasses.insert(name);
    else if (attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & TYPEFLAG_FDUAL))
      duals.insert(name);
    else if (attr->typekind == TKIND_DISPATCH)
      dispatchOnly.insert(name);
    else
      others.insert(name);
  }
  EXPECT_EQ(coclasses, expectedCoclasses);
  EXPECT_EQ(duals, expectedDuals);
  EXPECT_EQ(dispatchOnly, expectedDispatchOnly);
  EXPECT_TRUE(others.empty());
}

TEST_F(ContractTest, InterfacesHaveTheirFlagsBasesHelpAndMemberCounts) {
  for (const ExpectedInterface& row : kExpectedInterfaces) {
    SCOPED_TRACE(Narrow(row.name));
    ITypeInfo* info = Type(row.name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(DocumentationOf(info).help, row.help);

    const bool dual = IsDual(info);
    ComPtr<ITypeInfo> own = OwnMembersView(info);
    ASSERT_TRUE(own);
    TypeAttributes attr(own.Get());
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr->typekind, dual ? TKIND_INTERFACE : TKIND_DISPATCH);
    // The flags are compared as a whole word, so an extra flag such as hidden fails just as a
    // missing one does.
    const WORD expectedFlags = TYPEFLAG_FDISPATCHABLE | (dual ? TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION : 0) |
                               (row.nonextensible ? TYPEFLAG_FNONEXTENSIBLE : 0);
    EXPECT_EQ(attr->wTypeFlags, expectedFlags);
    EXPECT_EQ(attr->cFuncs, row.memberCount);
    EXPECT_EQ(attr->cVars, 0);

    EXPECT_EQ(attr->cImplTypes, 1);
    // The base is read from the interface half: the dispatch half would name IDispatch even where
    // the interface derives from another dual interface.
    ComPtr<ITypeInfo> base = ImplementedType(own.Get(), 0);
    ASSERT_TRUE(base);
    EXPECT_EQ(NameOf(base.Get()), row.base);
  }
}

TEST_F(ContractTest, MembersMatchTheTableInDeclarationOrder) {
  for (const ExpectedInterface& row : kExpectedInterfaces) {
    SCOPED_TRACE(Narrow(row.name));
    ITypeInfo* info = Type(row.name);
    ASSERT_NE(info, nullptr);
    ComPtr<ITypeInfo> own = OwnMembersView(info);
    ASSERT_TRUE(own);
    // The order is part of the contract: for a dual interface it fixes the slot through which
    // clients call each member. One comparison of the lists catches missing, extra, changed and
    // moved members.
    EXPECT_EQ(MembersOf(own.Get()), ExpectedMembersOf(row.name));
  }
}

// Inputs only, optional inputs are variants, and at most one result, the last parameter.
TEST_F(ContractTest, ParametersAreInputsFollowedByAtMostOneRetval) {
  for (const ExpectedInterface& row : kExpectedInterfaces) {
    ComPtr<ITypeInfo> own = OwnMembersView(Type(row.name));
    ASSERT_TRUE(own);
    for (UINT i = 0; i < FunctionCount(own.Get()); ++i) {
      FunctionDescription function(own.Get(), i);
      ASSERT_TRUE(function);
      SCOPED_TRACE(Narrow(Qualified(row.name, DocumentationOf(own.Get(), function->memid).name)));
      // The view of own members still shows the HRESULT and the result parameter as declared,
      // whereas the dispatch view of a dual interface turns the result into the return type.
      EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT);
      for (SHORT p = 0; p < function->cParams; ++p) {
        const ELEMDESC& parameter = function->lprgelemdescParam[p];
        const USHORT flags = parameter.paramdesc.wParamFlags;
        // With three parameters p runs from 0 to 2, and only p = 2 gives 2 + 1 == 3.
        const bool last = p + 1 == function->cParams;
        if (flags & PARAMFLAG_FOUT) {
          EXPECT_TRUE(last) << "parameter " << p;
          // Exact equality also rules out parameters that are both input and output.
          EXPECT_EQ(flags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL) << "parameter " << p;
          EXPECT_EQ(parameter.tdesc.vt, VT_PTR) << "parameter " << p;
        } else {
          // Exact values again: an optional input that declares a default value carries one more
          // flag and would fail.
          EXPECT_TRUE(flags == PARAMFLAG_FIN || flags == (PARAMFLAG_FIN | PARAMFLAG_FOPT)) << "parameter " << p;
          if (flags & PARAMFLAG_FOPT) {
            // A caller that leaves out an optional argument passes an error value in its place,
            // which only a VARIANT can hold.
            EXPECT_EQ(parameter.tdesc.vt, VT_VARIANT) << "parameter " << p;
          }
        }
      }
    }
  }
}

// The holders and the gate read the dispatch view: IUnknown and IDispatch first, then a
// base interface's members, then the interface's own, with the same DISPIDs.
TEST_F(ContractTest, DispatchViewOfADualInterfacePutsInheritedMembersFirst) {
  for (const ExpectedInterface& row : kExpectedInterfaces) {
    ITypeInfo* info = Type(row.name);
    // A dispatch-only interface has no second half, so there is no inherited part to compare.
    if (!IsDual(info)) continue;
    SCOPED_TRACE(Narrow(row.name));
    std::vector<MemberFacts> expected;
    // This looks one level up only: the rows of the direct base, then the interface's own. With 3
    // base members and 2 own ones the view must hold 7 + 3 + 2 = 12 functions.
    if (std::wstring_view(row.base) != L"IDispatch") expected = ExpectedMembersOf(row.base);
    for (MemberFacts& own : ExpectedMembersOf(row.name)) expected.push_back(own);

    std::vector<MemberFacts> actual = MembersOf(info);
    ASSERT_GE(actual.size(), kInheritedDispatchMembers);
    EXPECT_EQ(actual[0].name, L"QueryInterface");
    EXPECT_EQ(actual[6].name, L"Invoke");
    actual.erase(actual.begin(), actual.begin() + kInheritedDispatchMembers);
    // Stops the test on a different length, because the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
      // Only name, DISPID and kind are compared. The dispatch view gives a result as the return
      // type and not as a parameter, so its parameter count can differ from the table's.
      EXPECT_EQ(actual[i].name, expected[i].name);
      EXPECT_EQ(actual[i].dispid, expected[i].dispid);
      EXPECT_EQ(actual[i].invokeKind, expected[i].invokeKind);
    }
  }
}

TEST_F(ContractTest, ExtendedMemberDatumMarksExactlyTheTenStateChangingMembers) {
  std::set<std::wstring> expected;
  for (const ExpectedMember& row : kExpectedMembers)
    if (row.extended) expected.insert(Qualified(row.interfaceName, row.name));
  // Checks the table itself before the library is compared with it. The set holds names, so a
  // getter and a setter of the same name count once.
  ASSERT_EQ(expected.size(), kExpectedExtendedMemberCount);

  MemberCustomData found;
  for (const ExpectedInterface& row : kExpectedInterfaces) {
    // The view of own members leaves out inherited ones, so that a base interface's member is not
    // reported again under the derived interface's name.
    ComPtr<ITypeInfo> own = OwnMembersView(Type(row.name));
    ASSERT_TRUE(own);
    CollectMemberCustomData(row.name, own.Get(), found);
  }
  EXPECT_EQ(found.extended, expected);
  EXPECT_TRUE(found.other.empty());
}

TEST_F(ContractTest, NoTypeDescriptionCarriesCustomData) {
  for (const auto& [name, info] : types_) {
    SCOPED_TRACE(Narrow(name));
    EXPECT_EQ(TypeCustomDataCount(info.Get()), 0u);
    // The two halves are separate type descriptions, so each is asked for its own data.
    if (IsDual(info.Get())) {
      EXPECT_EQ(TypeCustomDataCount(OwnMembersView(info.Get()).Get()), 0u);
    }
  }
}

TEST_F(ContractTest, CoclassesAreCreatableAndNameTheirDefaultInterfaces) {
  for (const ExpectedCoclass& row : kExpectedCoclasses) {
    SCOPED_TRACE(Narrow(row.name));
    ITypeInfo* info = Type(row.name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(DocumentationOf(info).help, row.help);
    TypeAttributes attr(info);
    ASSERT_TRUE(attr);
    // Equality means creatable and nothing else: a hidden, licensed or control class would fail.
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FCANCREATE);
    EXPECT_EQ(ImplementedInterfacesOf(info), ExpectedImplementedInterfacesOf(row));
  }
}

// The coclass rows and the classes the other tests walk name the same classes.
TEST(ExpectedTablesTest, EveryExpectedClassHasItsCoclassRow) {
  std::map<std::string, std::string> coclasses;  // coclass -> default interface
  for (const ExpectedCoclass& row : kExpectedCoclasses) coclasses[Narrow(row.name)] = Narrow(row.defaultInterface);
  for (const ExpectedClass& entry : kExpectedClasses) {
    const auto row = coclasses.find(entry.coclass);
    if (row == coclasses.end()) {
      ADD_FAILURE() << "class " << entry.coclass << " (" << entry.progId
                    << ") has no row in kExpectedCoclasses (src/contract/tests/ExpectedContract.inc)";
      continue;
    }
    EXPECT_EQ(row->second, entry.dualInterface) << "default interface of " << entry.coclass;
    coclasses.erase(row);
  }
  for (const auto& [coclass, dual] : coclasses)
    ADD_FAILURE() << "coclass " << coclass << " has no row in kExpectedClasses (src/testkit/ExpectedClasses.h)";
}

// ---- Dispatch answered from the library ---------------------------------------------------

class DispatchTest : public ComTest {};

TEST_F(DispatchTest, GetIDsOfNamesFindsAMemberWhateverItsCase) {
  ComPtr<IDispatch> util = CreateByProgId(L"Vandrel.OrvDeviceUtil");
  ASSERT_TRUE(util);
  // A spelling equal to the declared one can be answered from the holder's name cache; the others
  // miss it and depend on the type library's lookup, which ignores case. All must give the same
  // DISPID.
  for (const wchar_t* spelling : {L"GetDevices", L"getdevices", L"GETDEVICES"}) {
    SCOPED_TRACE(Narrow(spelling));
    EXPECT_EQ(IdOf(util.Get(), spelling), 1);
  }
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
  DISPID id = 0;
  EXPECT_EQ(util->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
}

// Every object answers names through one lookup, the plain and the gated dispatch alike: a
// missing array is refused before the lookup could read it, an empty request reads nothing.
TEST_F(DispatchTest, GetIDsOfNamesRefusesMissingArrays) {
  for (const std::wstring& progId : ProgIdsWhere(&Creatable)) {
    SCOPED_TRACE(Narrow(progId));
    ComPtr<IDispatch> object = CreateByProgId(progId.c_str());
    ASSERT_TRUE(object);
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
    LPOLESTR nullName[] = {nullptr};
    DISPID ids[1] = {4711};
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, nullptr, 1, LOCALE_USER_DEFAULT, ids), E_POINTER);
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, nullptr), E_POINTER);
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, nullptr, 1, LOCALE_USER_DEFAULT, nullptr), E_POINTER);
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, nullName, 1, LOCALE_USER_DEFAULT, ids), E_POINTER);
    EXPECT_EQ(ids[0], 4711);
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, nullptr, 0, LOCALE_USER_DEFAULT, nullptr), S_OK);
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 0, LOCALE_USER_DEFAULT, ids), S_OK);
    EXPECT_EQ(ids[0], 4711);
  }
}

TEST_F(DispatchTest, GetTypeInfoIgnoresTheIndex) {
  ComPtr<IDispatch> util = CreateByProgId(L"Vandrel.OrvDeviceUtil");
  ASSERT_TRUE(util);
  UINT count = 0;
  ASSERT_HRESULT_SUCCEEDED(util->GetTypeInfoCount(&count));
  EXPECT_EQ(count, 1u);
  // The object reports one type information, so 0 is the only regular index. The test fixes that 5
  // is answered with the same interface and not refused as a bad index.
  for (UINT index : {0u, 5u}) {
    SCOPED_TRACE(index);
    ComPtr<ITypeInfo> info;
    ASSERT_HRESULT_SUCCEEDED(util->GetTypeInfo(index, LOCALE_USER_DEFAULT, info.Put()));
    ASSERT_TRUE(info);
    TypeAttributes attr(info.Get());
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr->guid, IID_IOrvDeviceUtil);
  }
  EXPECT_EQ(util->GetTypeInfo(0, LOCALE_USER_DEFAULT, nullptr), E_POINTER);
  EXPECT_EQ(util->GetTypeInfoCount(nullptr), E_POINTER);
}

// Calls without arguments and hands back the plain status, so that tests can tell one failure code
// from another. It supplies every output the call may fill.
HRESULT RawInvoke(IDispatch* object, DISPID id, WORD flags) {
  DISPPARAMS none{};
  Variant result;
  ExceptionInfo exception;
  UINT argError = 0;
  const HRESULT hr =
      object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &none, result.Get(), &exception, &argError);
  return hr;
}

// The collections publish _NewEnum at DISPID 1 and have no default member; script engines
// walk them through DISPID_NEWENUM all the same.
TEST_F(DispatchTest, CollectionsHaveNoDefaultMemberAndPublishNewEnumAtOne) {
  for (const std::wstring& progId : ProgIdsWhere(&IsCollection)) {
    SCOPED_TRACE(Narrow(progId));
    ComPtr<IDispatch> collection = CreateByProgId(progId.c_str());
    ASSERT_TRUE(collection);
    EXPECT_EQ(RawInvoke(collection.Get(), DISPID_VALUE, DISPATCH_PROPERTYGET), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(IdOf(collection.Get(), L"_NewEnum"), 1);
  }
}

// DISPID_NEWENUM hands out the enumerator of every object whose interface has _NewEnum,
// asked for as a method, as a property or as either; every other object, and every other
// DISPID that no member has, fails as a DISPID the interface lacks.
TEST_F(DispatchTest, TheEnumeratorDispidReachesNewEnumWhereAnInterfaceHasOne) {
  constexpr DISPID kNoMember = 4711;
  int walkable = 0;
  for (const std::wstring& progId : ProgIdsWhere(&Creatable)) {
    SCOPED_TRACE(Narrow(progId));
    ComPtr<IDispatch> object = CreateByProgId(progId.c_str());
    ASSERT_TRUE(object);
    const HRESULT lacking = RawInvoke(object.Get(), kNoMember, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    EXPECT_TRUE(FAILED(lacking));
    for (DISPID unknown : {DISPID_UNKNOWN, DISPID_PROPERTYPUT, DISPID_EVALUATE, DISPID_CONSTRUCTOR, -1000}) {
      EXPECT_EQ(RawInvoke(object.Get(), unknown, DISPATCH_METHOD | DISPATCH_PROPERTYGET), lacking) << unknown;
    }
    if (IdOf(object.Get(), L"_NewEnum") == DISPID_UNKNOWN) {
      EXPECT_EQ(RawInvoke(object.Get(), DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET), lacking);
      continue;
    }
    ++walkable;
    for (WORD flags :
         {WORD{DISPATCH_METHOD | DISPATCH_PROPERTYGET}, WORD{DISPATCH_METHOD}, WORD{DISPATCH_PROPERTYGET}}) {
      CallResult enumerator = CallId(object.Get(), DISPID_NEWENUM, {}, flags);
      ASSERT_EQ(enumerator.hr, S_OK) << flags;
      ASSERT_EQ(enumerator.value.Type(), VT_UNKNOWN) << flags;
      ComPtr<IEnumVARIANT> walker;
      EXPECT_EQ(V_UNKNOWN(enumerator.value.Get())->QueryInterface(IID_IEnumVARIANT, walker.PutVoid()), S_OK);
    }
    // A put is no way to ask for the enumerator.
    EXPECT_EQ(RawInvoke(object.Get(), DISPID_NEWENUM, DISPATCH_PROPERTYPUT), DISP_E_MEMBERNOTFOUND);
  }
  EXPECT_EQ(walkable, 6);  // the six collections
}

// The spooler root skips DISPID 4. Its gate's member lookup may answer before the
// dispatcher does, so either not-found status is right; the call must not reach a member.
TEST_F(DispatchTest, SpoolerEnumHasNoDispidFour) {
  ComPtr<IDispatch> spooler = CreateByProgId(L"Vandrel.OrvSpoolerEnum");
  ASSERT_TRUE(spooler);
  const HRESULT hr = RawInvoke(spooler.Get(), 4, DISPATCH_METHOD);
  EXPECT_TRUE(hr == DISP_E_MEMBERNOTFOUND || hr == TYPE_E_ELEMENTNOTFOUND) << std::hex << hr;
}

TEST_F(DispatchTest, AWrongInvocationKindFindsNoMember) {
  ComPtr<IDispatch> collection = CreateByProgId(L"Vandrel.OrvPrintersCollection");
  ASSERT_TRUE(collection);
  // DISPID 3 exists, but a call must match both the id and the kind, and no function with this id
  // takes a property put.
  EXPECT_EQ(RawInvoke(collection.Get(), 3, DISPATCH_PROPERTYPUT), DISP_E_MEMBERNOTFOUND);  // Count is get-only
}

}  // namespace
}  // namespace calvix::test
