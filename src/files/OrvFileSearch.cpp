// FindFiles: the system's directory listing bound to the portable search.
#include <optional>
#include <string>

#include "files/FileLimits.h"
#include "files/FileSearch.h"
#include "pattern/NamePattern.h"
#include "files/OrvFileUtil.h"
#include "platform/ErrorReport.h"
#include "platform/Handles.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"
#include "platform/Strings.h"

namespace calvix::files {

namespace {

// Scripts see this status, with the message, for a search expression that cannot be used.
constexpr HRESULT kInvalidExpressionStatus = E_INVALIDARG;

// And this one, with its message, for an expression that needed more matching work on one name
// than the engine's step budget allows. The registry search reports the same number.
constexpr HRESULT kExpressionTooComplexStatus = static_cast<HRESULT>(0x8004000Cu);

class SystemDirectoryLister final : public DirectoryLister {
 public:
  std::uint32_t List(const std::string& directory, const std::function<void(const DirectoryEntry&)>& onEntry) override {
    const std::string pattern = directory + "\\*";
    // A walk can grow a path past what the system reads whole; it then fails as the system does.
    if (pattern.size() > kFilePathMaxBytes) return ERROR_FILENAME_EXCED_RANGE;
    WIN32_FIND_DATAA entry{};
    UniqueFindHandle listing(::FindFirstFileA(pattern.c_str(), &entry));
    if (!listing) return ErrorOrFailure();
    do {
      onEntry(DirectoryEntry{entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                             (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (::FindNextFileA(listing.Get(), &entry));
    const DWORD error = ::GetLastError();
    return error == ERROR_NO_MORE_FILES ? 0 : ErrorOrFailure(error);
  }

  // The volume and file number of the directory the path opens, links followed. Reading the
  // attributes needs no right to list, so a link the system refuses to list is identified too.
  // The path is opened as the listing reads it, with a backslash after it: "" and "C:" name the
  // root of a drive there, not its current directory.
  std::optional<DirectoryIdentity> Identify(const std::string& directory) override {
    const std::string path = directory + "\\";
    if (path.size() > kFilePathMaxBytes) return std::nullopt;
    UniqueHandle opened(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!opened || !::GetFileInformationByHandle(opened.Get(), &facts)) return std::nullopt;
    return DirectoryIdentity{facts.dwVolumeSerialNumber,
                             (static_cast<std::uint64_t>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow};
  }

 private:
  // A failed listing that left no error number must still fail the search.
  static std::uint32_t ErrorOrFailure(DWORD error = ::GetLastError()) { return error != 0 ? error : ERROR_GEN_FAILURE; }
};

// The matcher of one call: the wrapper unpacked and the expression compiled once, before any
// directory is read. Nothing when the expression can be used. The engine reads an expression
// only up to a zero character, so a text holding one is no expression it can take.
std::optional<FailureRecord> CompileSearchExpression(BSTR searchExpr, pattern::NamePattern& pattern) {
  std::string text;
  if (SUCCEEDED(ArgumentText(searchExpr, text, kSearchExpressionMaxBytes))) {
    const std::optional<SearchExpression> parsed = ParseSearchExpression(text);
    if (parsed && pattern.Compile(parsed->expression, parsed->caseSensitive) == pattern::PatternError::Success)
      return std::nullopt;
  }
  return FailureRecord{kInvalidExpressionStatus, "Invalid Regular Expression"};
}

// The root as the system will read it; nothing when it cannot be handed on whole.
std::optional<FailureRecord> SearchRoot(BSTR rootPath, std::string& root) {
  if (SUCCEEDED(ArgumentText(rootPath, root, kSearchRootMaxBytes))) return std::nullopt;
  return RefusedNameRecord();
}

// The array is made once, at its final size, and filled in order.
HRESULT HandOverPaths(const std::vector<std::string>& paths, VARIANT* result) {
  SAFEARRAY* array = ::SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(paths.size()));
  if (!array) return E_OUTOFMEMORY;
  VARIANT* slots = nullptr;
  HRESULT hr = ::SafeArrayAccessData(array, reinterpret_cast<void**>(&slots));
  if (FAILED(hr)) {
    ::SafeArrayDestroy(array);
    return hr;
  }
  for (std::size_t i = 0; i < paths.size() && SUCCEEDED(hr); ++i) {
    V_VT(&slots[i]) = VT_BSTR;
    hr = ToAutomationString(paths[i], &V_BSTR(&slots[i]));
  }
  ::SafeArrayUnaccessData(array);
  if (FAILED(hr)) {
    ::SafeArrayDestroy(array);
    return hr;
  }
  ::VariantClear(result);
  V_VT(result) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(result) = array;
  return S_OK;
}

}  // namespace

STDMETHODIMP COrvFileUtil::FindFiles(BSTR RootPath, BSTR SearchExpr, VARIANT_BOOL Recurse, VARIANT* Result) {
  if (!Result) return E_POINTER;
  return NoThrow([&]() -> HRESULT {
    pattern::NamePattern pattern;
    if (const std::optional<FailureRecord> failure = CompileSearchExpression(SearchExpr, pattern))
      return ReportFailure(*failure);
    std::string root;
    if (const std::optional<FailureRecord> failure = SearchRoot(RootPath, root)) return ReportFailure(*failure);
    SystemDirectoryLister lister;
    pattern::SearchMatch matches(pattern);  // a failed match fails the call, whatever the walk found
    const SearchOutcome outcome = SearchFiles(
        lister, root, [&matches](std::string_view name) { return matches(name); }, Recurse == VARIANT_TRUE);
    const pattern::MatchResult failure = matches.Failure();
    if (failure == pattern::MatchResult::OutOfMemory) return E_OUTOFMEMORY;
    if (failure == pattern::MatchResult::BudgetExhausted)
      return ReportFailure(FailureRecord{kExpressionTooComplexStatus, "Regular Expression Too Complex"});
    if (outcome.error != 0) return StatusFromWin32(static_cast<LONG>(outcome.error));
    return HandOverPaths(outcome.paths, Result);
  });
}

}  // namespace calvix::files
