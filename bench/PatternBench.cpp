// Benchmark, not a test: the system's pattern matcher (NamePattern) beside std::regex and PCRE2
// (when the build found it) on the same 100,000 file-like names, and a hand-written check of
// each pattern in plain C++ as the floor. Every engine answers "does the name contain a match",
// which is all file and registry search ask. Built natively without sanitizers, at -O2.
// Prints one line per pattern:
//   "pattern LABEL EXPRESSION CALVIX_NS BACKTRACKING_NS STD_REGEX_NS PCRE2_NS PCRE2_JIT_NS FLOOR_NS
//    MATCHES_CALVIX MATCHES_STD MATCHES_PCRE2 MATCHES_FLOOR"
// on one line, with nanoseconds per name (PCRE2 -1 when absent, the floor -1 when there is
// none); CALVIX is the dispatcher, BACKTRACKING the backtracking matcher alone. Then one line per
// catastrophic case, timed on a name of 10,000 bytes:
//   "catastrophe FAMILY-WITH-DASHES ENGINE MILLISECONDS RESULT GOAL_MS"
// where ENGINE is threads or backtracking and RESULT the answer (match, no-match, budget).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "pattern/HostileExpressions.h"
#include "pattern/NamePattern.h"

#if CALVIX_BENCH_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

namespace {

constexpr int kRuns = 3;

std::vector<std::string> Names() {
  std::vector<std::string> names;
  char text[64];
  for (int i = 0; i < 25000; ++i) {
    std::snprintf(text, sizeof text, "report%05d.txt", i);
    names.emplace_back(text);
    std::snprintf(text, sizeof text, "IMG_%04d.JPG", i);
    names.emplace_back(text);
    std::snprintf(text, sizeof text, "setup-log-%d-%02d-%02d.log", 2020 + i % 8, 1 + i % 12, 1 + i % 28);
    names.emplace_back(text);
    std::snprintf(text, sizeof text, "Orvane Driver Package %d.Txt", i);
    names.emplace_back(text);
  }
  return names;
}

struct Measure {
  double nanoseconds = -1;
  long matches = -1;
};

Measure Time(const std::vector<std::string>& names, const std::function<bool(std::string_view)>& matches) {
  Measure best;
  for (int run = 0; run < kRuns; ++run) {
    long found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& name : names) found += matches(name) ? 1 : 0;
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    const double perName = spent.count() / static_cast<double>(names.size());
    if (best.nanoseconds < 0 || perName < best.nanoseconds) best.nanoseconds = perName;
    best.matches = found;
  }
  return best;
}

bool Digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EndsWithCaseless(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  // ASCII folding only, as the matcher does.
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
  return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [&](char a, char b) { return fold(a) == fold(b); });
}

struct Case {
  const char* label;
  const char* expression;  // in the dialect
  const char* perl;        // the same for std::regex and PCRE2
  bool caseSensitive;
  std::function<bool(std::string_view)> floor;  // empty: no hand-written check
};

const Case kCases[] = {
    {"anchored", "^report[0-9]+\\.txt$", "^report[0-9]+\\.txt$", true,
     [](std::string_view n) {
       return n.starts_with("report") && n.ends_with(".txt") && Digits(n.substr(6, n.size() - 10));
     }},
    {"literal", "2026", "2026", true, [](std::string_view n) { return n.find("2026") != std::string_view::npos; }},
    {"case-insensitive", "\\.txt$", "\\.txt$", false, [](std::string_view n) { return EndsWithCaseless(n, ".txt"); }},
    {"alternation-suffix", "\\.((txt)|(log)|(jpg))$", "\\.(txt|log|jpg)$", false, {}},
    {"alternation-words", "(report)|(setup)|(Driver)", "report|setup|Driver", true, {}},
    {"alternation-classes", "^((IMG)|(setup))[\\-_]\\d+", "^(IMG|setup)[-_][0-9]+", true, {}},
    {"back-reference-digits", "{\\d}\\0", "([0-9])\\1", true, {}},
    {"back-reference-letters", "{[a-z]}\\0\\.", "([a-z])\\1\\.", true, {}},
};

#if CALVIX_BENCH_PCRE2
Measure TimePcre2(const std::vector<std::string>& names, const Case& c, bool jit) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(c.perl), PCRE2_ZERO_TERMINATED,
                                   c.caseSensitive ? 0 : PCRE2_CASELESS, &error, &offset, nullptr);
  if (!code) return {};
  if (jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
    pcre2_code_free(code);
    return {};
  }
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const Measure m = Time(names, [&](std::string_view n) {
    return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(n.data()), n.size(), 0, 0, data, nullptr) >= 0;
  });
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return m;
}
#else
Measure TimePcre2(const std::vector<std::string>&, const Case&, bool) { return {}; }
#endif

const char* ResultText(calvix::pattern::MatchResult result) {
  switch (result) {
    case calvix::pattern::MatchResult::Match:
      return "match";
    case calvix::pattern::MatchResult::NoMatch:
      return "no-match";
    case calvix::pattern::MatchResult::BudgetExhausted:
      return "budget";
    default:
      return "out-of-memory";
  }
}

void TimeCatastrophes() {
  for (const calvix::pattern::hostile::Catastrophe& c : calvix::pattern::hostile::Catastrophes(10'000)) {
    calvix::pattern::NamePattern pattern;
    if (pattern.Compile(c.expression) != calvix::pattern::PatternError::Success) continue;
    const auto start = std::chrono::steady_clock::now();
    const calvix::pattern::MatchResult result = pattern.Matches(c.name);
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    std::string family = c.family;
    std::replace(family.begin(), family.end(), ' ', '-');
    const bool threads = pattern.RunsAsThreads();
    std::printf("catastrophe %s %s %.2f %s %d\n", family.c_str(), threads ? "threads" : "backtracking", spent.count(),
                ResultText(result), threads ? 50 : 1000);
  }
}

}  // namespace

int main() {
  const std::vector<std::string> names = Names();
  using calvix::pattern::MatchEngine;
  using calvix::pattern::MatchResult;
  for (const Case& c : kCases) {
    calvix::pattern::NamePattern pattern;
    calvix::pattern::NamePattern backtracking(calvix::pattern::MemoTuning{}, MatchEngine::Backtracking);
    if (pattern.Compile(c.expression, c.caseSensitive) != calvix::pattern::PatternError::Success ||
        backtracking.Compile(c.expression, c.caseSensitive) != calvix::pattern::PatternError::Success) {
      std::printf("pattern %s does not compile\n", c.label);
      continue;
    }
    const Measure calvix = Time(names, [&](std::string_view n) { return pattern.Matches(n) == MatchResult::Match; });
    const Measure backtracked =
        Time(names, [&](std::string_view n) { return backtracking.Matches(n) == MatchResult::Match; });
    const std::regex regex(c.perl,
                           c.caseSensitive ? std::regex::ECMAScript : std::regex::ECMAScript | std::regex::icase);
    const Measure standard =
        Time(names, [&](std::string_view n) { return std::regex_search(n.begin(), n.end(), regex); });
    const Measure pcre2 = TimePcre2(names, c, false);
    const Measure pcre2Jit = TimePcre2(names, c, true);
    const Measure floor = c.floor ? Time(names, c.floor) : Measure{};
    std::printf("pattern %s %s %.1f %.1f %.1f %.1f %.1f %.1f %ld %ld %ld %ld\n", c.label, c.expression,
                calvix.nanoseconds, backtracked.nanoseconds, standard.nanoseconds, pcre2.nanoseconds,
                pcre2Jit.nanoseconds, floor.nanoseconds, calvix.matches, standard.matches, pcre2Jit.matches,
                floor.matches);
  }
  std::printf("names %zu\n", names.size());
  TimeCatastrophes();
  return 0;
}
