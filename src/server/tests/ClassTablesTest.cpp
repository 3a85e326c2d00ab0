// Every table that lists classes or extended members, held against the catalogue and the
// type library compiled into this program. A class added to the catalogue alone, or a member
// marked extended in the contract alone, fails here with the table and the row it lacks.
#include "testkit/ComTestKit.h"

#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calvix/CalvixObjClassFactory.h"
#include "com/TypeInfoHolder.h"
#include "platform/AutomationOwners.h"
#include "platform/Handles.h"
#include "server/Catalogue.h"
#include "testkit/ExpectedClasses.h"
#include "testkit/GateTestHost.h"

namespace calvix::test {
using server::CatalogueEntry;
namespace {

constexpr const char* kExpectedClassesFile = "src/testkit/ExpectedClasses.h";
constexpr const char* kExtendedMembersFile = "src/testkit/GateTestHost.cpp";

std::string Narrow(std::wstring_view text) { return std::string(text.begin(), text.end()); }

std::string Describe(const CatalogueEntry& entry) { return std::string(entry.progId) + " " + GuidText(entry.clsid); }

ClassObjectKind ClassObjectOf(const CatalogueEntry& entry) {
  if (!entry.classObjectCreator) return ClassObjectKind::None;
  ComPtr<IUnknown> classObject;
  EXPECT_HRESULT_SUCCEEDED(entry.classObjectCreator(entry.instanceCreator, IID_IUnknown, classObject.PutVoid()))
      << Describe(entry);
  ComPtr<ICalvixObjClassFactory> gated;
  return classObject && SUCCEEDED(classObject.As(gated)) ? ClassObjectKind::Gated : ClassObjectKind::Standard;
}

const char* NameOf(ClassObjectKind kind) {
  switch (kind) {
    case ClassObjectKind::None:
      return "none";
    case ClassObjectKind::Standard:
      return "standard";
    case ClassObjectKind::Gated:
      return "gated";
  }
  return "?";
}

// The gate tests take their classes from kExpectedClasses, so until that row is there they
// cannot name the rows of their own that a class with the gated class object needs.
std::string RowsTheGateTestsNeed(const CatalogueEntry& entry) {
  if (ClassObjectOf(entry) != ClassObjectKind::Gated) return {};
  return "; its gated class object also needs a row in OtherMembersPassTheGate (src/gate/tests/GateLockedTest.cpp)"
         " and, when its Invoke runs the gate, one in GatedInterfaces() (src/gate/tests/GateTypeInfoTest.cpp)";
}

// ---- The type library ---------------------------------------------------------------------

std::wstring TypeName(ITypeInfo* info, MEMBERID id = MEMBERID_NIL) {
  Bstr name;
  info->GetDocumentation(id, name.Put(), nullptr, nullptr, nullptr);
  return std::wstring(name.View());
}

ComPtr<ITypeInfo> DefaultInterfaceOf(ITypeInfo* coclass) {
  TypeAttributes attributes(coclass);
  for (UINT k = 0; attributes && k < attributes->cImplTypes; ++k) {
    INT flags = 0;
    HREFTYPE reference = 0;
    ComPtr<ITypeInfo> implemented;
    if (SUCCEEDED(coclass->GetImplTypeFlags(k, &flags)) && flags == IMPLTYPEFLAG_FDEFAULT &&
        SUCCEEDED(coclass->GetRefTypeOfImplType(k, &reference)) &&
        SUCCEEDED(coclass->GetRefTypeInfo(reference, implemented.Put())))
      return implemented;
  }
  return {};
}

struct ExtendedMemberRow {
  std::string progId;
  std::string name;
  DISPID id;
  auto operator<=>(const ExtendedMemberRow&) const = default;
};

std::string Describe(const ExtendedMemberRow& row) {
  return row.progId + " " + row.name + " (DISPID " + std::to_string(row.id) + ")";
}

// The members of an interface that carry the extended-member datum. The dispatch view lists
// the inherited members too, and numbers its descriptions and custom data alike.
std::vector<std::pair<std::string, DISPID>> ExtendedMembersOf(ITypeInfo* dual) {
  std::vector<std::pair<std::string, DISPID>> members;
  ComPtr<ITypeInfo2> view;
  TypeAttributes attributes(dual);
  if (!attributes || FAILED(dual->QueryInterface(IID_ITypeInfo2, view.PutVoid()))) return members;
  for (UINT i = 0; i < attributes->cFuncs; ++i) {
    FunctionDescription function(dual, i);
    Variant datum;
    if (function && SUCCEEDED(view->GetFuncCustData(i, GUID_ExtendedMember, datum.Get())) && datum.Type() != VT_EMPTY)
      members.emplace_back(Narrow(TypeName(dual, function->memid)), function->memid);
  }
  return members;
}

// ---- Script files -------------------------------------------------------------------------

std::optional<std::string> SourceFile(const std::string& relative) {
  std::wstring path = L"Z:" + Wide(CALVIX_SOURCE_DIR) + L"\\" + Wide(relative);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.Get() || file.Get() == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  return text;
}

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether the text holds the word, not as part of a longer name, between from and to.
bool HoldsWord(const std::string& text, const std::string& word, std::size_t from, std::size_t to) {
  for (std::size_t at = text.find(word, from); at != std::string::npos && at < to; at = text.find(word, at + 1)) {
    const bool startsWord = at == 0 || !IsNameCharacter(text[at - 1]);
    const bool endsWord = at + word.size() == text.size() || !IsNameCharacter(text[at + word.size()]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

bool CallsMember(const std::string& text, const std::string& member) {
  const std::string call = "." + member;
  for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
    const std::size_t end = at + call.size();
    if (end == text.size() || !IsNameCharacter(text[end])) return true;
  }
  return false;
}

// A script names a member by calling it (".Name") or by leaving it out on purpose, on a
// comment line that says "Not called here:" with the member's name.
bool ScriptNamesMember(const std::string& text, const std::string& member) {
  if (CallsMember(text, member)) return true;
  const std::string marker = "Not called here:";
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    if (HoldsWord(text, member, at, text.find('\n', at))) return true;
  }
  return false;
}

// The scripts that list extended members; each group together names every one of them.
struct ScriptGroup {
  const char* what;
  std::vector<std::string> files;
};

const std::vector<ScriptGroup>& ScriptGroups() {
  static const std::vector<ScriptGroup> groups = {
      {"the locked VBScript gate test", {"src/gate/tests/GateLocked.vbs"}},
      {"the locked JScript gate test", {"src/gate/tests/GateLocked.js"}},
      {"the trusted host's VBScript gate test", {"src/host/tests/HostGate.vbs"}},
      {"the trusted host's JScript gate test", {"src/host/tests/HostGate.js"}},
      {"the trusted examples",
       {"examples/trusted/TextFile.vbs", "examples/trusted/IniFile.vbs", "examples/trusted/Registry.vbs",
        "examples/trusted/Printers.vbs"}},
  };
  return groups;
}

// ---- Tests --------------------------------------------------------------------------------

class ClassTablesTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_HRESULT_SUCCEEDED(com::LoadEmbeddedLibrary(library_));
  }
  void TearDown() override {
    library_.Reset();
    ComTest::TearDown();
  }

  // The coclass of the class identifier in the library, or null.
  ComPtr<ITypeInfo> Coclass(REFCLSID clsid) const {
    ComPtr<ITypeInfo> info;
    if (FAILED(library_->GetTypeInfoOfGuid(clsid, info.Put()))) return {};
    TypeAttributes attributes(info.Get());
    return attributes && attributes->typekind == TKIND_COCLASS ? info : ComPtr<ITypeInfo>();
  }

  // The extended members of every catalogue class, by the class's ProgID.
  std::set<ExtendedMemberRow> LibraryExtendedMembers() const {
    std::set<ExtendedMemberRow> rows;
    for (const CatalogueEntry& entry : server::TheCatalogue().Entries()) {
      ComPtr<ITypeInfo> coclass = Coclass(entry.clsid);
      ComPtr<ITypeInfo> dual = coclass ? DefaultInterfaceOf(coclass.Get()) : ComPtr<ITypeInfo>();
      if (!dual) continue;
      for (const auto& [name, id] : ExtendedMembersOf(dual.Get())) rows.insert({entry.progId, name, id});
    }
    return rows;
  }

  ComPtr<ITypeLib> library_;
};

TEST_F(ClassTablesTest, EveryCatalogueClassHasItsRowInTheExpectedClasses) {
  std::set<std::string> catalogued;
  std::vector<std::string> catalogueOrder, expectedOrder;
  for (const CatalogueEntry& entry : server::TheCatalogue().Entries()) {
    catalogued.insert(GuidText(entry.clsid));
    const ExpectedClass* row = FindExpectedClass(entry.clsid);
    if (!row) {
      ADD_FAILURE() << "catalogue class " << Describe(entry) << " has no row in kExpectedClasses ("
                    << kExpectedClassesFile << ")" << RowsTheGateTestsNeed(entry);
      continue;
    }
    SCOPED_TRACE(std::string("catalogue class ") + Describe(entry) + " against its row in kExpectedClasses (" +
                 kExpectedClassesFile + ")");
    catalogueOrder.push_back(entry.progId);
    EXPECT_STREQ(entry.versionedProgId, row->versionedProgId);
    EXPECT_STREQ(entry.progId, row->progId);
    EXPECT_STREQ(entry.description, row->description);
    EXPECT_EQ(entry.implementsCategory, ImplementsCategory(*row)) << "component category";
    EXPECT_STREQ(NameOf(ClassObjectOf(entry)), NameOf(row->classObject)) << "class object";
  }
  for (const ExpectedClass& row : kExpectedClasses) {
    if (catalogued.contains(GuidText(row.clsid)))
      expectedOrder.push_back(row.progId);
    else
      ADD_FAILURE() << "kExpectedClasses row " << row.progId << " " << GuidText(row.clsid)
                    << " has no class in the catalogue (src/server/Catalogue.cpp)";
  }
  EXPECT_EQ(catalogueOrder, expectedOrder) << "kExpectedClasses lists the classes in registration order";
}

TEST_F(ClassTablesTest, EveryCatalogueClassIsACoclassOfTheTypeLibrary) {
  std::set<std::string> catalogued;
  for (const CatalogueEntry& entry : server::TheCatalogue().Entries()) {
    catalogued.insert(GuidText(entry.clsid));
    ComPtr<ITypeInfo> coclass = Coclass(entry.clsid);
    if (!coclass) {
      ADD_FAILURE() << "catalogue class " << Describe(entry)
                    << " is no coclass of the type library (src/contract/Calvix.idl; its row in kExpectedCoclasses, "
                       "src/contract/tests/ExpectedContract.inc)";
      continue;
    }
    const ExpectedClass* row = FindExpectedClass(entry.clsid);
    if (!row) continue;  // named by the test above
    EXPECT_EQ(Narrow(TypeName(coclass.Get())), row->coclass) << "coclass of " << Describe(entry);
    ComPtr<ITypeInfo> dual = DefaultInterfaceOf(coclass.Get());
    ASSERT_TRUE(dual) << "default interface of " << Describe(entry);
    EXPECT_EQ(Narrow(TypeName(dual.Get())), row->dualInterface) << "default interface of " << Describe(entry);
    TypeAttributes attributes(dual.Get());
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->guid, row->dual) << "IID of " << row->dualInterface;
  }
  for (UINT i = 0; i < library_->GetTypeInfoCount(); ++i) {
    ComPtr<ITypeInfo> info;
    ASSERT_HRESULT_SUCCEEDED(library_->GetTypeInfo(i, info.Put()));
    TypeAttributes attributes(info.Get());
    ASSERT_TRUE(attributes);
    if (attributes->typekind == TKIND_COCLASS && !catalogued.contains(GuidText(attributes->guid)))
      ADD_FAILURE() << "coclass " << Narrow(TypeName(info.Get())) << " " << GuidText(attributes->guid)
                    << " of the type library has no entry in the catalogue (src/server/Catalogue.cpp)";
  }
}

TEST_F(ClassTablesTest, ExtendedMembersOfTheGateTestsAreThoseOfTheLibrary) {
  std::set<ExtendedMemberRow> listed;
  for (const ExtendedMember& member : ExtendedMembers())
    listed.insert({Narrow(member.progId), Narrow(member.name), member.id});
  const std::set<ExtendedMemberRow> marked = LibraryExtendedMembers();
  ASSERT_FALSE(marked.empty());
  for (const ExtendedMemberRow& row : marked) {
    EXPECT_TRUE(listed.contains(row)) << "extended member " << Describe(row) << " has no row in ExtendedMembers() ("
                                      << kExtendedMembersFile << ")";
  }
  for (const ExtendedMemberRow& row : listed) {
    EXPECT_TRUE(marked.contains(row)) << "ExtendedMembers() row " << Describe(row) << " (" << kExtendedMembersFile
                                      << ") is no extended member of the library";
  }
}

// The gate guards only classes whose Invoke runs it: a class with an extended member must.
TEST_F(ClassTablesTest, EveryClassWithAnExtendedMemberRunsTheGate) {
  for (const ExtendedMemberRow& row : LibraryExtendedMembers()) {
    const CatalogueEntry* found = nullptr;
    for (const CatalogueEntry& entry : server::TheCatalogue().Entries())
      if (row.progId == entry.progId) found = &entry;
    ASSERT_NE(found, nullptr);
    const ExpectedClass* expected = FindExpectedClass(found->clsid);
    if (!expected) continue;  // named by the catalogue test
    EXPECT_TRUE(expected->gatedDispatch) << row.progId << " has the extended member " << row.name
                                         << " but its row in kExpectedClasses (" << kExpectedClassesFile
                                         << ") says its Invoke runs no gate";
    EXPECT_EQ(expected->classObject, ClassObjectKind::Gated)
        << row.progId << " has the extended member " << row.name << " but no gated class object";
  }
}

TEST_F(ClassTablesTest, EveryScriptThatListsExtendedMembersNamesEachOne) {
  const std::set<ExtendedMemberRow> marked = LibraryExtendedMembers();
  ASSERT_FALSE(marked.empty());
  for (const ScriptGroup& group : ScriptGroups()) {
    std::string text;
    std::string files;
    for (const std::string& file : group.files) {
      const std::optional<std::string> contents = SourceFile(file);
      EXPECT_TRUE(contents) << "cannot read " << file;
      text += contents.value_or("") + "\n";
      files += (files.empty() ? "" : ", ") + file;
    }
    for (const ExtendedMemberRow& row : marked) {
      EXPECT_TRUE(ScriptNamesMember(text, row.name))
          << files << " (" << group.what << "): the extended member " << row.name << " of " << row.progId
          << " is neither called nor named on a \"Not called here:\" line";
    }
  }
}

// The guide for native host authors lists the extended members and the classes whose class
// objects unlock the process.
TEST_F(ClassTablesTest, TheHostGuideNamesEveryExtendedMemberAndEveryGatedClass) {
  const char* guide = "docs/host-guide.md";
  const std::optional<std::string> text = SourceFile(guide);
  ASSERT_TRUE(text) << "cannot read " << guide;
  for (const ExtendedMemberRow& row : LibraryExtendedMembers()) {
    EXPECT_TRUE(HoldsWord(*text, row.name, 0, std::string::npos))
        << guide << ": the extended member " << row.name << " of " << row.progId << " is not in its table";
  }
  for (const CatalogueEntry& entry : server::TheCatalogue().Entries()) {
    if (ClassObjectOf(entry) != ClassObjectKind::Gated) continue;
    const std::string name = std::string(entry.progId).substr(std::string_view(entry.progId).find('.') + 1);
    EXPECT_TRUE(HoldsWord(*text, name, 0, std::string::npos))
        << guide << ": " << entry.progId << ", whose class object unlocks the process, is not named";
  }
}

}  // namespace
}  // namespace calvix::test
