// FindFiles: the system's directory listing bound to the portable search.
#include <optional>
#include <string>

#include "files/FileSearch.h"
#include "files/NamePattern.h"
#include "files/OrvFileUtil.h"
#include "platform/ErrorReport.h"
#include "platform/Handles.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"
#include "platform/Strings.h"

namespace calvix {

namespace {

// Scripts see this status, with the message, for a search expression that cannot be used.
constexpr HRESULT kInvalidExpressionStatus = E_INVALIDARG;

class SystemDirectoryLister final : public DirectoryLister {
 public:
  std::uint32_t List(const std::string& directory,
                     const std::function<void(const DirectoryEntry&)>& onEntry) override {
    WIN32_FIND_DATAA entry{};
    UniqueFindHandle listing(::FindFirstFileA((directory + "\\*").c_str(), &entry));
    if (!listing) return ErrorOrFailure();
    do {
      onEntry(DirectoryEntry{entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileA(listing.Get(), &entry));
    const DWORD error = ::GetLastError();
    return error == ERROR_NO_MORE_FILES ? 0 : ErrorOrFailure(error);
  }

 private:
  // A failed listing that left no error number must still fail the search.
  static std::uint32_t ErrorOrFailure(DWORD error = ::GetLastError()) {
    return error != 0 ? error : ERROR_GEN_FAILURE;
  }
};

// The matcher of one call: the wrapper unpacked and the expression compiled once, before any
// directory is read. Nothing when the expression can be used.
std::optional<FailureRecord> CompileSearchExpression(BSTR searchExpr, NamePattern& pattern) {
  const std::optional<SearchExpression> parsed = ParseSearchExpression(FromAutomationString(searchExpr));
  if (parsed && pattern.Compile(parsed->expression, parsed->caseSensitive) == PatternError::Success)
    return std::nullopt;
  return FailureRecord{kInvalidExpressionStatus, "Invalid Regular Expression"};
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
    NamePattern pattern;
    if (const std::optional<FailureRecord> failure = CompileSearchExpression(SearchExpr, pattern))
      return ReportError(CLSID_OrvFileUtil, failure->message.c_str(), IID_IOrvFileUtil, failure->status);
    SystemDirectoryLister lister;
    const SearchOutcome outcome = SearchFiles(
        lister, FromAutomationString(RootPath), [&pattern](std::string_view name) { return pattern.Matches(name); },
        Recurse == VARIANT_TRUE);
    if (outcome.error != 0) return StatusFromWin32(static_cast<LONG>(outcome.error));
    return HandOverPaths(outcome.paths, Result);
  });
}

}  // namespace calvix
