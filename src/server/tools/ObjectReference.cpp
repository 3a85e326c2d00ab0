// Writes the object reference of the registered CalvixLib as Markdown: every class with its
// ProgIDs, every interface with its members, DISPIDs, parameters, results, help strings and
// whether the access gate treats the member as extended.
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
#include "ini/IniLimits.h"
#include "pattern/PatternLimits.h"
#include "platform/AutomationOwners.h"
#include "registry/RegistryLimits.h"
#include "spooler/SpoolerLimits.h"
#include "sysinfo/OperatingSystemFacts.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"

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

void WriteInterface(std::ostream& out, ITypeInfo* info) {
  const TypeAttributes attributes(info);
  if (!attributes) return;
  const Documentation doc = DocumentationOf(info, MEMBERID_NIL);
  ComPtr<ITypeInfo> own(info);
  const bool dual = attributes->wTypeFlags & TYPEFLAG_FDUAL;
  if (dual) {
    HREFTYPE vtable;
    if (SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable))) info->GetRefTypeInfo(vtable, own.Put());
  }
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
// E_INVALIDARG before any system call, and so is a text holding a zero character.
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
         "in parentheses, `reg.WriteValue path, (value)`, to pass it by value.\n\n";
}

void WriteTextLimits(std::ostream& out) {
  out << "## Text limits\n\n"
      << "Texts are measured in the calling thread's ANSI code page (the system's for printer names). A text "
         "longer than its limit, or holding a zero character, is refused with E_INVALIDARG before any system call.\n\n"
      << "| Members | Argument | Longest accepted |\n|---|---|---|\n";
  for (const TextLimit& limit : kTextLimits)
    out << "| " << limit.members << " | " << limit.argument << " | " << limit.limit << " " << limit.unit << " |\n";
  out << "\n";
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
         "E_ACCESSDENIED until a trusted host unlocks the process (see host-guide.md).\n\n"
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
  WriteTextLimits(out);
  WriteSearchBounds(out);
  WriteIniCosts(out);
  WriteByReferenceArguments(out);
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
    } else {
      std::ofstream(argv[1], std::ios::binary) << Reference(library.Get());
      status = 0;
    }
  }
  ::CoUninitialize();
  return status;
}
