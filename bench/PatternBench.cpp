// Benchmark, not a test: the system's pattern matcher (NamePattern) beside std::regex and PCRE2
// (when the build found it) on the same 100,000 file-like names, and a hand-written check of
// each pattern in plain C++ as the floor. Every engine answers "does the name contain a match",
// which is all file and registry search ask. Built natively without sanitizers, at -O2.
// Prints one line per pattern:
//   "pattern LABEL EXPRESSION CALVIX_NS STD_REGEX_NS PCRE2_NS FLOOR_NS
//    MATCHES_CALVIX MATCHES_STD MATCHES_PCRE2 MATCHES_FLOOR"
// on one line, with nanoseconds per name (PCRE2 -1 when absent).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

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
  const char* expression;  // the same text in all three dialects
  bool caseSensitive;
  std::function<bool(std::string_view)> floor;
};

const Case kCases[] = {
    {"anchored", "^report[0-9]+\\.txt$", true,
     [](std::string_view n) {
       return n.starts_with("report") && n.ends_with(".txt") && Digits(n.substr(6, n.size() - 10));
     }},
    {"literal", "2026", true, [](std::string_view n) { return n.find("2026") != std::string_view::npos; }},
    {"case-insensitive", "\\.txt$", false, [](std::string_view n) { return EndsWithCaseless(n, ".txt"); }},
};

#if CALVIX_BENCH_PCRE2
Measure TimePcre2(const std::vector<std::string>& names, const Case& c) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(c.expression), PCRE2_ZERO_TERMINATED,
                                   c.caseSensitive ? 0 : PCRE2_CASELESS, &error, &offset, nullptr);
  if (!code) return {};
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const Measure m = Time(names, [&](std::string_view n) {
    return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(n.data()), n.size(), 0, 0, data, nullptr) >= 0;
  });
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return m;
}
#else
Measure TimePcre2(const std::vector<std::string>&, const Case&) { return {}; }
#endif

}  // namespace

int main() {
  const std::vector<std::string> names = Names();
  for (const Case& c : kCases) {
    calvix::pattern::NamePattern pattern;
    if (pattern.Compile(c.expression, c.caseSensitive) != calvix::pattern::PatternError::Success) {
      std::printf("pattern %s does not compile\n", c.label);
      continue;
    }
    const Measure calvix =
        Time(names, [&](std::string_view n) { return pattern.Matches(n) == calvix::pattern::MatchResult::Match; });
    const std::regex regex(c.expression,
                           c.caseSensitive ? std::regex::ECMAScript : std::regex::ECMAScript | std::regex::icase);
    const Measure standard =
        Time(names, [&](std::string_view n) { return std::regex_search(n.begin(), n.end(), regex); });
    const Measure pcre2 = TimePcre2(names, c);
    const Measure floor = Time(names, c.floor);
    std::printf("pattern %s %s %.1f %.1f %.1f %.1f %ld %ld %ld %ld\n", c.label, c.expression, calvix.nanoseconds,
                standard.nanoseconds, pcre2.nanoseconds, floor.nanoseconds, calvix.matches, standard.matches,
                pcre2.matches, floor.matches);
  }
  std::printf("names %zu\n", names.size());
  return 0;
}
