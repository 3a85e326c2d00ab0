// Writes the object reference of the registered CalvixLib as Markdown: every class with its
// ProgIDs, every interface with its members, DISPIDs, parameters, results, help strings and
// whether the access gate treats the member as extended; and, for script authors, the examples
// of ReferenceExamples.h and the statuses of ReferenceStatuses.h.
// usage: ObjectReference.exe OUTPUT.md
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calvix/Contract.h"
#include "files/FileLimits.h"
#include "gate/GatedDispatch.h"
#include "ini/IniLimits.h"
#include "pattern/PatternLimits.h"
#include "platform/AutomationOwners.h"
#include "registry/RegistryLimits.h"
#include "spooler/SpoolerLimits.h"
#include "sysinfo/OperatingSystemFacts.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "ReferenceExamples.h"
#include "ReferenceStatuses.h"

using calvix::Bstr;
using calvix::ComPtr;
using calvix::FunctionDescription;
using calvix::LibraryAttributes;
using calvix::TypeAttributes;

namespace {

std::string Narrow(std::wstring_view text) {
  std::string result;
  for (wchar_t c : text) result += c < 0x80 ? static_cast<char>(c) : '?';
  return result;
}

std::string GuidText(REFGUID guid) {
  wchar_t text[40] = {};
  ::StringFromGUID2(guid, text, 40);
  return Narrow(text);
}

struct Documentation {
  std::string name;
  std::string help;
};

Documentation DocumentationOf(ITypeInfo* info, MEMBERID id) {
  Bstr name, help;
  info->GetDocumentation(id, name.Put(), help.Put(), nullptr, nullptr);
  return {Narrow(name.View()), Narrow(help.View())};
}

std::string TypeName(ITypeInfo* owner, const TYPEDESC& type) {
  switch (type.vt) {
    case VT_BSTR:
      return "String";
    case VT_I4:
      return "Long";
    case VT_I2:
      return "Integer";
    case VT_UI4:
      return "Unsigned Long";
    case VT_R8:
      return "Double";
    case VT_BOOL:
      return "Boolean";
    case VT_VARIANT:
      return "Variant";
    case VT_DISPATCH:
      return "IDispatch";
    case VT_UNKNOWN:
      return "IUnknown";
    case VT_HRESULT:
      return "HRESULT";
    case VT_VOID:
      return "void";
    case VT_PTR:
      return TypeName(owner, *type.lptdesc);
    case VT_USERDEFINED: {
      ComPtr<ITypeInfo> referenced;
      if (FAILED(owner->GetRefTypeInfo(type.hreftype, referenced.Put()))) return "?";
      return DocumentationOf(referenced.Get(), MEMBERID_NIL).name;
    }
    default:
      return "VT " + std::to_string(type.vt);
  }
}

bool IsExtended(ITypeInfo* info, UINT index) {
  ComPtr<ITypeInfo2> extended;
  if (FAILED(info->QueryInterface(IID_ITypeInfo2, extended.PutVoid()))) return false;
  VARIANT datum;
  ::VariantInit(&datum);
  const bool present =
      SUCCEEDED(extended->GetFuncCustData(index, GUID_ExtendedMember, &datum)) && V_VT(&datum) != VT_EMPTY;
  ::VariantClear(&datum);
  return present;
}

struct MemberRow {
  MEMBERID id;
  std::string line;
};

std::string MemberLine(ITypeInfo* info, UINT index, const FUNCDESC& function) {
  std::vector<Bstr> names(function.cParams + 1);
  std::vector<BSTR> raw(function.cParams + 1, nullptr);
  UINT got = 0;
  info->GetNames(function.memid, raw.data(), static_cast<UINT>(raw.size()), &got);
  for (UINT i = 0; i < got; ++i) names[i] = Bstr::Attach(raw[i]);

  std::string parameters, result = "none";
  for (SHORT p = 0; p < function.cParams; ++p) {
    const ELEMDESC& element = function.lprgelemdescParam[p];
    const USHORT flags = element.paramdesc.wParamFlags;
    const std::string name = p + 1 < static_cast<SHORT>(got) ? Narrow(names[p + 1].View()) : "?";
    if (flags & PARAMFLAG_FRETVAL) {
      result = TypeName(info, element.tdesc);
      continue;
    }
    if (!parameters.empty()) parameters += ", ";
    parameters += (flags & PARAMFLAG_FOPT ? "[optional] " : "") + TypeName(info, element.tdesc) + " " + name;
  }
  if (parameters.empty()) parameters = "none";
  const Documentation doc = DocumentationOf(info, function.memid);
  const char* kind = function.invkind == INVOKE_PROPERTYGET ? "property get"
                     : function.invkind == INVOKE_FUNC      ? (function.funckind == FUNC_DISPATCH ? "event" : "method")
                                                            : "other";
  std::ostringstream line;
  line << "| " << function.memid << " | `" << doc.name << "` | " << kind << " | " << parameters << " | " << result
       << " | " << (IsExtended(info, index) ? "yes" : "no") << " | " << doc.help << " |";
  return line.str();
}

// The interface's own members, without the inherited IUnknown and IDispatch ones: for a dual
// interface its vtable view.
ComPtr<ITypeInfo> OwnMembersView(ITypeInfo* info, bool dual) {
  ComPtr<ITypeInfo> own(info);
  HREFTYPE vtable;
  if (dual && SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable)))
    info->GetRefTypeInfo(vtable, own.Put());
  return own;
}

void WriteInterface(std::ostream& out, ITypeInfo* info) {
  const TypeAttributes attributes(info);
  if (!attributes) return;
  const Documentation doc = DocumentationOf(info, MEMBERID_NIL);
  const bool dual = attributes->wTypeFlags & TYPEFLAG_FDUAL;
  const ComPtr<ITypeInfo> own = OwnMembersView(info, dual);
  const TypeAttributes ownAttributes(own.Get());
  if (!ownAttributes) return;
  std::string base = "none";
  if (ownAttributes->cImplTypes > 0) {
    HREFTYPE reference;
    ComPtr<ITypeInfo> baseInfo;
    if (SUCCEEDED(own->GetRefTypeOfImplType(0, &reference)) &&
        SUCCEEDED(own->GetRefTypeInfo(reference, baseInfo.Put())))
      base = DocumentationOf(baseInfo.Get(), MEMBERID_NIL).name;
  }
  out << "### " << doc.name << "\n\n"
      << doc.help << ". IID " << GuidText(attributes->guid) << "; " << (dual ? "dual" : "dispatch only") << ", base "
      << base << ((ownAttributes->wTypeFlags & TYPEFLAG_FNONEXTENSIBLE) ? ", non-extensible" : ", extensible")
      << ".\n\n"
      << "| DISPID | Member | Kind | Parameters | Result | Extended | Help string |\n"
      << "|---|---|---|---|---|---|---|\n";
  for (UINT i = 0; i < ownAttributes->cFuncs; ++i) {
    if (const FunctionDescription function(own.Get(), i); function) out << MemberLine(own.Get(), i, *function) << "\n";
  }
  out << "\n";
}

std::string RegistryDefault(const std::string& path) {
  char data[512] = {};
  LONG size = sizeof data;
  if (::RegQueryValueA(HKEY_CLASSES_ROOT, path.c_str(), data, &size) != ERROR_SUCCESS) return "not registered";
  return data;
}

std::string ClassLine(ITypeInfo* info) {
  const TypeAttributes attributes(info);
  if (!attributes) return {};
  const std::string clsid = GuidText(attributes->guid);
  std::string defaultInterface, others;
  for (UINT i = 0; i < attributes->cImplTypes; ++i) {
    HREFTYPE reference;
    ComPtr<ITypeInfo> implemented;
    INT flags = 0;
    info->GetImplTypeFlags(i, &flags);
    if (FAILED(info->GetRefTypeOfImplType(i, &reference)) || FAILED(info->GetRefTypeInfo(reference, implemented.Put())))
      continue;
    const std::string name = DocumentationOf(implemented.Get(), MEMBERID_NIL).name;
    if (flags == IMPLTYPEFLAG_FDEFAULT) {
      defaultInterface = name;
    } else {
      if (!others.empty()) others += ", ";
      others += name + ((flags & IMPLTYPEFLAG_FSOURCE) ? " (events)" : "");
    }
  }
  const Documentation doc = DocumentationOf(info, MEMBERID_NIL);
  const std::string classKey = "CLSID\\" + clsid;
  std::ostringstream line;
  line << "| `" << doc.name << "` | `" << RegistryDefault(classKey + "\\ProgID") << "` | `"
       << RegistryDefault(classKey + "\\VersionIndependentProgID") << "` | " << defaultInterface << " | "
       << (others.empty() ? "none" : others) << " | " << clsid << " |";
  return line.str();
}

// The longest texts the members hand on to the system; a longer one is refused with
// E_INVALIDARG before any system call, and so is a name holding a zero character (a text
// file's content is no name: its zero characters are written).
struct TextLimit {
  const char* members;
  const char* argument;
  std::size_t limit;
  const char* unit;
};

const TextLimit kTextLimits[] = {
    {"OrvFileUtil: GetFileDate, GetFileSize, GetFileAttributes, FileExist, ReadTextFile, WriteTextFile",
     "Path, FilePath", calvix::files::kFilePathMaxBytes, "bytes"},
    {"OrvFileUtil: GetFileVersion", "Path", calvix::files::kVersionPathMaxBytes, "bytes"},
    {"OrvFileUtil: GetFileSigner", "Path", calvix::files::kSignerPathMaxChars, "characters"},
    {"OrvFileUtil: FindFiles", "RootPath", calvix::files::kSearchRootMaxBytes, "bytes"},
    {"OrvFileUtil: FindFiles", "SearchExpr", calvix::files::kSearchExpressionMaxBytes, "bytes"},
    {"OrvFileUtil: GetSpecialFolder", "FolderName", calvix::files::kSpecialFolderNameMaxBytes, "bytes"},
    {"OrvFileUtil: WriteTextFile", "Content", calvix::files::kTextFileContentMaxBytes, "bytes"},
    {"OrvIniFileUtil: every member", "FilePath (and the filepath of a document), as its full path",
     calvix::ini::kMaxIniPathLength, "characters"},
    {"OrvIniFileUtil: every member (GetXmlFromIni: the file's sections, keys and values)",
     "SectionName, KeyName, Value (and the names and values of a document)", calvix::ini::kMaxProfileTextBytes,
     "bytes, on one line (no CR or LF)"},
    {"OrvIniFileUtil: WriteProfileString, WriteIniFromXml (GetXmlFromIni: the file's sections)",
     "SectionName (and the sections of a document)", calvix::ini::kMaxProfileTextBytes, "bytes, without \"]\""},
    {"OrvIniFileUtil: WriteProfileString, WriteIniFromXml",
     "KeyName (and the keys of a document but those marked readonly=\"true\", which are not written)",
     calvix::ini::kMaxProfileTextBytes, "bytes, without \"=\", not starting with \"[\" or \";\""},
    {"OrvIniFileUtil: GetXmlFromIni", "the document's text", calvix::ini::kMaxIniXmlTextBytes,
     "bytes (longer: 0x800700DF)"},
    {"OrvRegUtil: every member", "RegPath", calvix::registry::kMaxRegistryPathBytes, "bytes"},
    {"OrvRegUtil: every member", "the key path within RegPath", calvix::registry::kMaxKeyPathBytes, "bytes"},
    {"OrvRegUtil: every member", "the value name within RegPath", calvix::registry::kMaxValueNameBytes, "bytes"},
    {"OrvRegUtil: SearchSubKeysAndNames", "RegExpr", calvix::registry::kMaxSearchExpressionBytes, "bytes"},
    {"OrvRegUtil: WriteValue, CreateKey", "Value, as a string", calvix::registry::kMaxStringDataBytes, "bytes"},
    {"OrvRegUtil: ReadValue", "the stored text of an expandable string", calvix::registry::kMaxExpansionSourceBytes,
     "bytes (longer: 0x8007007A)"},
    {"SpoolerEnum: SetDefaultPrinter, RemovePrinter, ClearPrintQueue, AddPrinter", "the printer name",
     calvix::spooler::kPrinterNameMaxBytes, "bytes"},
    {"SpoolerEnum: AddPrinter", "PortName, DriverName, the print processor", calvix::spooler::kPortNameMaxBytes,
     "bytes"},
    {"OrvOperatingSystem: GetEnvironmentVariable", "Name", calvix::sysinfo::kMaxEnvironmentNameBytes, "bytes"},
};

void WriteByReferenceArguments(std::ostream& out) {
  out << "## Arguments passed by reference\n\n"
      << "VBScript passes a plain variable, and an argument a script function passes on, to a `VARIANT` parameter "
         "by reference. `SearchSubKeysAndNames` reads its `FullPath` through one such reference. `WriteValue` and "
         "`CreateKey` refuse a `Value` passed by reference with 0x8007000D: write the variable "
         "in parentheses, `reg.WriteValue path, (value)`, to pass it by value.\n\n"
      << "The reference arrives as a `VARIANT` of type VT_BYREF|VT_VARIANT pointing at the variable. The two "
         "writers store only the types the registry has a form for, numbers and texts, and, as the classic "
         "members, do not follow a reference: the refusal reaches the script as "
         "`Err.Number` &H8007000D, without a description. A literal, an expression such as `count + 1` or a "
         "property's result (`item.Name`) is passed by value as it is.\n\n";
}

void WriteTextLimits(std::ostream& out) {
  out << "## Text limits\n\n"
      << "Texts are measured in the calling thread's ANSI code page (the system's for printer names). A text "
         "longer than its limit is refused with E_INVALIDARG before any system call, and so is a text holding a "
         "zero character, but for `WriteTextFile`'s `Content`, which is written with its zero characters.\n\n"
      << "| Members | Argument | Longest accepted |\n|---|---|---|\n";
  for (const TextLimit& limit : kTextLimits)
    out << "| " << limit.members << " | " << limit.argument << " | " << limit.limit << " " << limit.unit << " |\n";
  out << "\n";
}

void WriteErrors(std::ostream& out) {
  const std::wstring refusal = calvix::gate::ExtendedMemberRefusal(L"WriteValue");
  out << "## Errors\n\n"
      << "A failure comes back as its status. Through `IDispatch`, as a script calls, a failure may also carry "
         "an error record: its description and its source, the class's versioned ProgID (`Err.Description` and "
         "`Err.Source` in VBScript, `e.description` in JScript). VBScript shows a status that comes with a "
         "record as it is (`Err.Number` = &H80070005 for E_ACCESSDENIED), and renumbers one without (E_ACCESSDENIED "
         "becomes error 70 \"Permission denied\", E_INVALIDARG 5, E_OUTOFMEMORY 7, E_NOTIMPL 445).\n\n"
      << "| Failure | Status | Error record |\n|---|---|---|\n"
      << "| an extended member while the process is locked | E_ACCESSDENIED | \"" << Narrow(refusal)
      << "\" (naming the member called) |\n"
      << "| a member's failure that the member describes itself (as `GetSpecialFolder`'s \"Special Folder "
         "Id not Recognized\") | the member's | the member's own |\n"
      << "| any other failure made from a system error (0x8007xxxx, and the system's storage, security and "
         "setup statuses) | the system error's, unchanged | the system's message text for it (for 0x80070002, "
         "as Windows words it, \"The system cannot find the file specified.\") |\n"
      << "| E_OUTOFMEMORY, E_INVALIDARG, E_FAIL, E_NOTIMPL, E_POINTER, E_UNEXPECTED, this library's own "
         "statuses (0x8004xxxx) | as stated | none |\n\n";
}

void WriteSearchBounds(std::ostream& out) {
  out << "## Search expressions\n\n"
      << "`FindFiles` and `SearchSubKeysAndNames` match every name in time proportional to the name's length "
         "times the expression's, unless the expression holds a back-reference (or a negated item that is more "
         "than a run of bytes, classes and dots, or more than "
      << calvix::pattern::kThreadMaxEmptyLoopDepth
      << " nested repetitions whose passes may consume nothing). Such an expression is matched by backtracking, "
         "which may execute at most "
      << calvix::pattern::kMatchStepBudget
      << " steps for one name (every instruction, and every byte a repetition scans), with a stack of at most "
      << calvix::pattern::kMatchStackMaxEntries << " entries.\n\n"
      << "| Outcome for one name | FindFiles | SearchSubKeysAndNames |\n|---|---|---|\n"
      << "| the step budget is used up | 0x8004000C with the record \"Regular Expression Too Complex\" | "
         "0x8004000C, no record |\n"
      << "| memory runs out, or the stack would pass its limit | E_OUTOFMEMORY, no record | E_OUTOFMEMORY, no "
         "record |\n\n"
      << "Either failure fails the whole call: nothing found before it is returned.\n\n";
}

// A member as the collections section reads it: its name and the type of its result.
struct MemberResult {
  std::string name;
  std::string result;
};

std::vector<MemberResult> MemberResults(ITypeInfo* info) {
  std::vector<MemberResult> members;
  const TypeAttributes attributes(info);
  if (!attributes) return members;
  const ComPtr<ITypeInfo> own = OwnMembersView(info, attributes->wTypeFlags & TYPEFLAG_FDUAL);
  const TypeAttributes ownAttributes(own.Get());
  for (UINT i = 0; ownAttributes && i < ownAttributes->cFuncs; ++i) {
    const FunctionDescription function(own.Get(), i);
    if (!function) continue;
    MemberResult member{DocumentationOf(own.Get(), function->memid).name, "none"};
    for (SHORT p = 0; p < function->cParams; ++p) {
      if (function->lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FRETVAL)
        member.result = TypeName(own.Get(), function->lprgelemdescParam[p].tdesc);
    }
    members.push_back(member);
  }
  return members;
}

bool IsCollection(const std::vector<MemberResult>& members) {
  for (const MemberResult& member : members)
    if (member.name == "_NewEnum") return true;
  return false;
}

// "`A`, `B` and `C`".
std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += "`" + names[i] + "`";
  }
  return list;
}

// A blank item: every text empty, every number 0, read from the item interface's members.
std::string BlankItem(const std::string& itemName, const std::vector<MemberResult>& itemMembers) {
  std::vector<std::string> texts, numbers;
  for (const MemberResult& member : itemMembers) {
    if (member.result == "String") texts.push_back(member.name);
    if (member.result == "Long") numbers.push_back(member.name);
  }
  std::string text =
      "S_OK and a new blank " + itemName + ": " + NameList(texts) + (texts.size() == 1 ? " is" : " are") + " \"\"";
  if (!numbers.empty()) text += ", " + NameList(numbers) + (numbers.size() == 1 ? " is" : " are") + " 0";
  return text;
}

// The key a lookup compares and what it gives when nothing matches. Find compares an item's
// first text and answers a miss with a blank item; a filter (FindForPrinter, FindForMonitor)
// compares the field its name ends with (a job's PrinterName, an entry's MonitorName) and
// answers a miss with an empty collection.
std::string LookupRow(const MemberResult& lookup, const std::vector<MemberResult>& resultMembers) {
  const std::string filterPrefix = "FindFor";
  std::ostringstream row;
  if (IsCollection(resultMembers) && lookup.name.rfind(filterPrefix, 0) == 0) {
    row << "`" << lookup.name.substr(filterPrefix.size()) << "Name` | S_OK and a new, empty " << lookup.result
        << " (`Count` 0)";
  } else {
    row << "`" << (resultMembers.empty() ? "?" : resultMembers.front().name) << "` | "
        << BlankItem(lookup.result, resultMembers);
  }
  return row.str();
}

void WriteCollections(std::ostream& out, const std::map<std::string, ComPtr<ITypeInfo>>& interfaces) {
  out << "## Collections\n\n"
      << "`Item` counts from 1: `Item(1)` is the first entry and `Item(Count)` the last (an object collection "
         "hands out the same object on every call). An index below 1 fails with E_INVALIDARG (VBScript error 5), "
         "one past `Count` with E_FAIL.\n\n"
      << "`For Each` (VBScript) and `new Enumerator(...)` (JScript) walk the entries in the order of `Item`: the "
         "collections answer the enumeration DISPID -4 with `_NewEnum`, which the library publishes as DISPID 1. "
         "A collection never changes after it is built.\n\n"
      << "`Find` compares whole names, ignoring letter case, and returns the first match; the filters "
         "(`FindFor...`) take a name or an item of their own kind (`FindForPrinter` a job) and keep every entry "
         "whose key equals it. Other argument types, a plain VBScript variable (passed by reference: write it in "
         "parentheses) among them, fail with E_INVALIDARG; an object of another kind fails with E_FAIL. A lookup "
         "that matches nothing still succeeds: a `Find` miss is told by the empty key of the item it returns "
         "(`printers.Find(name).PrinterName = \"\"`), never by Nothing (which it returns only when memory runs "
         "out).\n\n"
      << "| Collection | Member | Key compared | When nothing matches |\n|---|---|---|---|\n";
  for (const auto& [name, info] : interfaces) {
    const std::vector<MemberResult> members = MemberResults(info.Get());
    if (!IsCollection(members)) continue;
    for (const MemberResult& member : members) {
      if (member.name.rfind("Find", 0) != 0) continue;
      const auto result = interfaces.find(member.result);
      if (result == interfaces.end()) continue;
      out << "| " << name << " | `" << member.name << "` | " << LookupRow(member, MemberResults(result->second.Get()))
          << " |\n";
    }
  }
  out << "\n";
}

// ---- For script authors: examples, the dialect, numbers, departures, statuses -----------------

std::vector<std::string> CoclassNames(ITypeLib* library) {
  std::vector<std::string> names;
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    ComPtr<ITypeInfo> info;
    TYPEKIND kind;
    if (SUCCEEDED(library->GetTypeInfo(i, info.Put())) && SUCCEEDED(library->GetTypeInfoType(i, &kind)) &&
        kind == TKIND_COCLASS)
      names.push_back(DocumentationOf(info.Get(), MEMBERID_NIL).name);
  }
  return names;
}

// The title of the first example that shows the class; nothing when none does.
const char* ExampleShowing(const std::string& className) {
  for (const reference::Example& example : reference::kExamples) {
    std::istringstream classes(example.classes);
    for (std::string shown; std::getline(classes >> std::ws, shown, ',');)
      if (shown == className) return example.title;
  }
  return nullptr;
}

std::vector<std::string> ClassesWithoutExample(ITypeLib* library) {
  std::vector<std::string> missing;
  for (const std::string& name : CoclassNames(library))
    if (!ExampleShowing(name)) missing.push_back(name);
  return missing;
}

// "A, B" as "`A`, `B`".
std::string CodeList(const char* commaSeparated) {
  std::istringstream items(commaSeparated);
  std::string list;
  for (std::string item; std::getline(items >> std::ws, item, ',');) list += (list.empty() ? "`" : ", `") + item + "`";
  return list;
}

void WriteExamples(std::ostream& out, ITypeLib* library) {
  out << "## Examples\n\n"
      << "Each example is a whole VBScript file. Those marked *cscript.exe* run under any script host; those "
         "marked *calvixhost.exe* call extended members and run only under a host that unlocked them (see "
         "host-guide.md). The test `script.ReferenceExamples` runs every one of them as printed here.\n\n"
      << "| Class | Shown in |\n|---|---|\n";
  for (const std::string& name : CoclassNames(library)) {
    const char* title = ExampleShowing(name);
    out << "| `" << name << "` | " << (title ? title : "no example") << " |\n";
  }
  out << "\n";
  for (const reference::Example& example : reference::kExamples) {
    out << "### " << example.title << "\n\n"
        << "Shows " << CodeList(example.classes)
        << ". Runs under: " << (example.changesMachine ? "*calvixhost.exe* (it changes the machine)" : "*cscript.exe*")
        << ".\n\n"
        << "```vbscript\n"
        << example.code << "```\n\n";
  }
}

void WriteSearchDialect(std::ostream& out) {
  out << "## Search expressions are not wildcards\n\n"
      << "`FindFiles` (`SearchExpr`) and `SearchSubKeysAndNames` (`RegExpr`) take a regular expression of "
         "Calvix's own dialect, neither a wildcard nor POSIX or Perl syntax. It is tested against each file name "
         "alone (not the path), or each registry value and key name (the full path when `FullPath` is true); a "
         "match may lie anywhere in the name.\n\n"
      << "| To find | Write | Not |\n|---|---|---|\n"
      << "| names ending in `.ini` | `\\.ini$` | `*.ini`: a literal `*`, any character, then `ini` |\n"
      << "| names starting with `win` | `^win` | `win*`: `wi` and any number of `n`, anywhere in the name |\n"
      << "| `.ini` in any letter case (FindFiles) | `/\\.ini$/i` | `\\.INI$`, which is case-sensitive |\n"
      << "| `Run` in any letter case (registry) | `[Rr][Uu][Nn]` | `/run/i`: the registry search has no "
         "wrapper, its slashes are literal |\n"
      << "| everything | the empty expression | `*` (a literal asterisk) |\n\n"
      << "- `.` is any one character, `\\.` a dot; `[a-z0-9]` a class, `[^...]` its complement.\n"
      << "- `*`, `+` and `?` repeat the item before them (`*?`, `+?`, `??` as few times as possible); where no "
         "item precedes them they are literals.\n"
      << "- `^` is an anchor only as the first character of the expression, `$` only as the last.\n"
      << "- `(...)` groups; `{...}` captures, for back-references `\\0`, `\\1`... (counted from 0).\n"
      << "- `|` joins single items, not sequences: `ab|cd` is `a`, then `b` or `c`, then `d`. Write "
         "`(ab)|(cd)`.\n"
      << "- `!x` matches where `x` does not: `^!a` is every name not starting with `a`.\n"
      << "- Abbreviations: `\\d` a digit, `\\a` a letter or digit, `\\c` a letter, `\\h` a hexadecimal digit, "
         "`\\w` letters, `\\z` digits, `\\b` a space or tab, `\\q` quoted text, `\\n` a line break. Outside a "
         "class `\\t` is the letter t; inside, `[\\t]` is a tab.\n"
      << "- Letter case: `FindFiles` reads `/expression/flags`, where the flag `i` ignores the case of A to Z "
         "(other flags are ignored; a missing closing `/` is malformed). `SearchSubKeysAndNames` is always "
         "case-sensitive.\n"
      << "- A malformed expression fails the call before anything is read: `FindFiles` with E_INVALIDARG and "
         "the record \"Invalid Regular Expression\", `SearchSubKeysAndNames` with 0x80040000 plus the "
         "compiler's number (Statuses). A backslash as the last character escapes nothing and is malformed "
         "(`SearchSubKeysAndNames`: 0x8004000B).\n\n";
}

void WriteUnsignedNumbers(std::ostream& out) {
  out << "## Unsigned numbers\n\n"
      << "`ReadValue` returns a registry DWORD, and `GetProfileInt` its number, as an unsigned 32-bit variant "
         "(VT_UI4, 0 to 4294967295). VBScript has no unsigned type, on Windows as under Wine: its numbers are "
         "Integer, Long (signed 32 bits) and Double. Wine's VBScript fails a direct comparison such as `v = 256` "
         "with a type mismatch (error 13), and `TypeName(v)` ends the script; a script that is to run on both "
         "converts first:\n\n"
      << "| Conversion | Gives | Use |\n|---|---|---|\n"
      << "| `CLng(v)` | a Long | values up to 2147483647 only: above that Windows reports an overflow "
         "(error 6), while Wine's VBScript gives the negative Long of the same bits (4294967295 gives -1) |\n"
      << "| `CDbl(v)` | a Double | the whole range, exactly: `CDbl(v) = 4294967295` |\n"
      << "| `Hex(v)` | the hexadecimal text | bit patterns: `Hex(v) = \"FFFFFFFF\"` |\n\n"
      << "`And` and `Or` work on Longs: test a flag below bit 31 with `CLng(v) And &H4` once `CDbl(v) < "
         "2147483648`, and bit 31 itself with `CDbl(v) >= 2147483648` (`CDbl(v) And 1` overflows for larger "
         "values).\n\n"
      << "Writing, `WriteValue` stores every integer as a DWORD of the same bits: -1 (an Integer in VBScript) "
         "is stored as 0xFFFFFFFF and read back as 4294967295.\n\n";
}

void WriteDepartures(std::ostream& out) {
  out << "## Where Calvix departs from the classic behaviour\n\n"
      << "- **Links that lead back are not entered.** `FindFiles` follows directory links (junctions, symbolic "
         "links) but not one that leads back into a directory the walk is inside (the one holding the link or "
         "any above it, up to the root): that would list the same tree again until the paths grow too long. "
         "`SearchSubKeysAndNames` does the same with registry links.\n"
      << "- **`DeleteRegPath` deletes in the view it checked.** It looks for the key in the 64-bit view first, "
         "as reading does, tests there that the key has no subkeys, and deletes the key in that same view. The "
         "classic member tested the 64-bit view and, on a 64-bit system, deleted the 32-bit key of a key kept "
         "apart for 32-bit programs. A link is "
         "deleted as the link; the key it leads to stays.\n"
      << "- **Texts are refused, not cut.** A name or path holding a zero character, or longer than the system "
         "takes, fails with E_INVALIDARG before any system call (Text limits): the classic members cut it at the "
         "zero or let the length wrap, and so reached another file, key or printer. `WriteTextFile`'s `Content` "
         "is not a name: it is written whole, zero characters included (`ReadTextFile` stops at the first zero). "
         "An expandable registry string whose text passes its limit fails with 0x8007007A instead of coming back "
         "cut.\n"
      << "- **Searches are bounded.** An expression that needs more backtracking than the step budget on one "
         "name fails with 0x8004000C instead of running for hours (Search expressions).\n\n";
}

void WriteSixtyFourBitProcesses(std::ostream& out) {
  out << "## In a 64-bit process\n\n"
      << "On 64-bit Windows the 64-bit `Calvix.dll` serves 64-bit hosts (`C:\\Windows\\System32\\cscript.exe`, "
         "PowerShell) and the 32-bit one serves 32-bit hosts (`C:\\Windows\\SysWOW64\\cscript.exe`), under the "
         "same class identifiers. A script gives the same answers under either host: each member below reaches "
         "the same folders and registry keys from both builds. Where the two differ is said.\n\n"
      << "- **`OrvFileUtil`, on creation.** The 32-bit object turns file-system redirection off for the "
         "thread that creates it, for good, so that it sees the native folders (`System32` itself, not "
         "`SysWOW64`); other code on that thread then sees them too. A 64-bit process is never redirected: "
         "the 64-bit object has nothing to switch, changes nothing on the thread, and sees the same native "
         "folders. Its creation succeeds as on a system without redirection. This side effect on the calling "
         "thread is the one difference between the two objects.\n"
      << "- **`GetSpecialFolder`.** The same paths from both: \"PROGRAM_FILES\" and "
         "\"PROGRAM_FILES_COMMON\" the native folders (`C:\\Program Files`...; the 32-bit object reads them "
         "from the variables \"ProgramW6432\" and \"CommonProgramW6432\", the 64-bit one from the shell), "
         "\"PROGRAM_FILESX86\" and \"PROGRAM_FILES_COMMONX86\" the 32-bit ones (`C:\\Program Files (x86)`...), "
         "\"SYSTEM\" `C:\\Windows\\System32` and \"SYSTEMX86\" `C:\\Windows\\SysWOW64` (empty only on "
         "32-bit Windows).\n"
      << "- **`FindFiles`, `GetFileVersion` and the other file members** see the native folders in both, the "
         "32-bit object through its switch.\n"
      << "- **`OrvRegUtil`.** Parts of `HKLM\\Software` (and of the classes) are kept twice on 64-bit Windows: "
         "the 64-bit view and the 32-bit programs' own (`Wow6432Node`). `ReadValue`, `EnumValueNames`, "
         "`EnumSubKeys` and `SearchSubKeysAndNames` open the key in the 64-bit view first and, when it is not "
         "there, in the 32-bit view: the 32-bit object's own view, which the 64-bit object names "
         "(KEY_WOW64_32KEY). Keys below the start of a search are opened in the view of their parent. "
         "`WriteValue` and `CreateKey` write in the 64-bit view from both. `DeleteRegPath` deletes a value or "
         "a key in the view it found it in, from both. A key that is not kept twice is one key in both views.\n"
      << "- **`OrvOperatingSystem`.** `Name` reads the Windows NT version key in the 64-bit view first, then "
         "in the 32-bit view; its fallback key and `IEVersion` are read in the 32-bit view, from both.\n"
      << "- **`OrvDeviceUtil` and `OrvSystemBoardInfo`** read keys under `HKLM\\SYSTEM` and `HKLM\\HARDWARE`, "
         "which are one key in both views: the same devices and processor facts from both.\n"
      << "- **The gate.** The configured gate key (`HKLM\\SOFTWARE\\Vandrel\\Calvix\\Gate`) is read in the "
         "64-bit view first, then in the 32-bit view, from both builds.\n\n";
}

void WriteStatuses(std::ostream& out) {
  out << "## Statuses\n\n"
      << "A failing member returns a status, which VBScript shows as `Err.Number` (`Hex(Err.Number)` gives the "
         "form used here). A status without an error record is renumbered for a few well-known ones: "
         "E_INVALIDARG becomes error 5, E_NOTIMPL 445, E_NOINTERFACE 430, E_OUTOFMEMORY 7 (and E_ACCESSDENIED "
         "70, though the gate's refusal and a system failure come with a record: Errors). A "
         "status with a record reaches `Err.Number` unchanged, with `Err.Description` and `Err.Source`. "
         "0x80070000 + e is the system error e (the last four hexadecimal digits).\n\n"
      << "Every member may return, besides those below: 0x80070005 E_ACCESSDENIED (an extended member before a "
         "trusted host unlocked the process); 0x8007000E E_OUTOFMEMORY (memory ran out); 0x8000FFFF "
         "E_UNEXPECTED (an internal failure, caught at the boundary); 0x80004003 E_POINTER (no result pointer: "
         "native callers only). Before a member runs, the dispatcher may refuse the call with 0x80020005 "
         "DISP_E_TYPEMISMATCH (error 13), 0x8002000E DISP_E_BADPARAMCOUNT (450), 0x80020006 DISP_E_UNKNOWNNAME "
         "(438) or 0x80020003 DISP_E_MEMBERNOTFOUND (Wine's dispatch: 0x8002802B).\n\n"
      << "| Interface | Members | Status | When |\n|---|---|---|---|\n";
  for (const reference::StatusRow& row : reference::kStatuses)
    out << "| " << row.interfaceName << " | " << row.members << " | " << row.status << " | " << row.when << " |\n";
  out << "\n";
}

void WriteIniCosts(std::ostream& out) {
  out << "## INI export and import costs\n\n"
      << "`GetXmlFromIni` reads a plain file in one pass over its text: printable ASCII lines, each empty, a "
         "header or a \"key=value\" entry, without blanks or quotes at the ends of names and values, comments, "
         "lines before the first header, or names that differ only in case, in a file the system does not map "
         "to the registry. Any other file is read with one profile call per section, and the system looks every "
         "section up from the start of the file, so the time grows faster than the number of sections (under "
         "Wine about 2 s for 10,000 sections of 3 entries and 2 minutes for 100,000, where the one pass takes "
         "0.1 s and 1 s). The document of 100,000 sections of 3 entries takes some 250 MB of memory at its "
         "peak.\n\n"
      << "`WriteIniFromXml` writes through the profile functions, each call of which rewrites the whole file. It "
         "writes the entries of one section of the document in one call, merged with the section's present "
         "entries: an entry the document does not name stays in its place, one it names takes the document's "
         "(last) value in its place, a new one is appended in the order the document first names it, as one "
         "write per entry would leave them. A document of n sections therefore costs n rewrites of the file: "
         "the time grows with the square of the number of sections (under Wine about 2 s for 1,000 sections of "
         "5 entries, 7 s for 2,000, 2.5 minutes for 10,000, where writing the same text with "
         "FileSystemObject takes milliseconds). It writes entry by entry, one rewrite per entry, into a file "
         "the system keeps (partly) in the registry (one named under `IniFileMapping`, such as win.ini), and into "
         "a file that holds a comment line inside a section, a section name outside printable ASCII, two "
         "sections whose names differ only in case, or text that is not 8-bit (a byte order mark, a zero "
         "byte); and it writes one section entry by entry where its name, its keys or the keys it holds are "
         "not printable ASCII without blanks at their ends, where it holds a line without \"=\", or where its "
         "lines together would pass "
      << calvix::ini::kMaxProfileTextBytes
      << " bytes. Blank lines inside a section written whole are not kept. The import stops at the first "
         "failed write; the sections written before it stay written.\n\n";
}

std::string Reference(ITypeLib* library) {
  const LibraryAttributes attributes(library);
  if (!attributes) return {};
  Bstr name, help;
  library->GetDocumentation(-1, name.Put(), help.Put(), nullptr, nullptr);
  std::ostringstream out;
  out << "# " << Narrow(name.View()) << " object reference\n\n"
      << "Generated from the registered type library \"" << Narrow(help.View()) << "\", version "
      << attributes->wMajorVerNum << "." << attributes->wMinorVerNum << ", " << GuidText(attributes->guid)
      << ". Do not edit by hand: `make docs` regenerates this file, and a test fails when it and the library "
         "differ.\n\n"
      << "Members marked *extended* change the machine; called through `IDispatch` they are refused with "
         "E_ACCESSDENIED and an error record that says so until a trusted host unlocks the process (see "
         "Errors below and host-guide.md).\n\n"
      << "## Classes\n\n"
      << "| Class | ProgID | Version-independent ProgID | Default interface | Other interfaces | CLSID |\n"
      << "|---|---|---|---|---|---|\n";

  std::map<std::string, ComPtr<ITypeInfo>> interfaces;
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    ComPtr<ITypeInfo> info;
    TYPEKIND kind;
    if (FAILED(library->GetTypeInfo(i, info.Put())) || FAILED(library->GetTypeInfoType(i, &kind))) continue;
    if (kind == TKIND_COCLASS)
      out << ClassLine(info.Get()) << "\n";
    else
      interfaces[DocumentationOf(info.Get(), MEMBERID_NIL).name] = info;
  }
  out << "\n";
  WriteExamples(out, library);
  WriteSearchDialect(out);
  WriteUnsignedNumbers(out);
  WriteDepartures(out);
  WriteSixtyFourBitProcesses(out);
  WriteErrors(out);
  WriteTextLimits(out);
  WriteSearchBounds(out);
  WriteIniCosts(out);
  WriteByReferenceArguments(out);
  WriteCollections(out, interfaces);
  WriteStatuses(out);
  out << "## Interfaces\n\n";
  for (auto& [interfaceName, info] : interfaces) WriteInterface(out, info.Get());
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ObjectReference OUTPUT.md\n");
    return 2;
  }
  ::CoInitialize(nullptr);
  int status = 1;
  {
    ComPtr<ITypeLib> library;
    const HRESULT hr = ::LoadRegTypeLib(LIBID_CalvixLib, 1, 0, LOCALE_NEUTRAL, library.Put());
    if (FAILED(hr)) {
      std::fprintf(stderr, "CalvixLib 1.0 is not registered (0x%08lX)\n", static_cast<unsigned long>(hr));
    } else if (const std::vector<std::string> missing = ClassesWithoutExample(library.Get()); !missing.empty()) {
      for (const std::string& name : missing) std::fprintf(stderr, "no example shows the class %s\n", name.c_str());
    } else {
      std::ofstream(argv[1], std::ios::binary) << Reference(library.Get());
      status = 0;
    }
  }
  ::CoUninitialize();
  return status;
}
