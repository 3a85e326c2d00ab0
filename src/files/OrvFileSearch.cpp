// FindFiles: the system's directory listing bound to the portable search.
#include <optional>
#include <string>

#include "files/FileLimits.h"
#include "files/FileSearch.h"
#include "files/FileSearchResult.h"
#include "files/ListingPrefetch.h"
#include "files/SystemDirectoryLister.h"
#include "pattern/NamePattern.h"
#include "files/OrvFileUtil.h"
#include "platform/ErrorReport.h"
#include "platform/FailureTrace.h"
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

}  // namespace

STDMETHODIMP COrvFileUtil::FindFiles(BSTR RootPath, BSTR SearchExpr, VARIANT_BOOL Recurse, VARIANT* Result) {
  if (!Result) return Fail(E_POINTER);
  return NoThrow([&]() -> HRESULT {
    pattern::NamePattern pattern;
    if (const std::optional<FailureRecord> failure = CompileSearchExpression(SearchExpr, pattern))
      return ReportFailure(*failure);
    std::string root;
    if (const std::optional<FailureRecord> failure = SearchRoot(RootPath, root)) return ReportFailure(*failure);
    SystemDirectoryLister lister(wow64_);
    pattern::SearchMatch matches(pattern);  // a failed match fails the call, whatever the walk found
    AutomationStringMemory memory;
    SearchOutcome outcome = SearchFilesOnThreads(
        lister, root, [&matches](std::string_view name) { return matches(name); }, Recurse == VARIANT_TRUE,
        ListingThreadsForThisMachine(), memory);
    const pattern::MatchResult failure = matches.Failure();
    if (failure == pattern::MatchResult::OutOfMemory) return Fail(E_OUTOFMEMORY);
    if (failure == pattern::MatchResult::BudgetExhausted)
      return ReportFailure(FailureRecord{kExpressionTooComplexStatus, "Regular Expression Too Complex"});
    if (outcome.error != 0) return StatusFromWin32(static_cast<LONG>(outcome.error));
    return HandOverPaths(outcome.paths, Result);
  });
}

}  // namespace calvix::files
