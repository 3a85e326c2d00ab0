/*
 * Sorts the arguments in one pass: those starting with "//" go to ApplyOption, which sets fields
 * of the result, the first other one becomes the script and later ones the script's arguments. The
 * first refused option ends the parse, so a missing script is reported only when every option was
 * accepted. NamedArgumentOf stands apart and splits one script argument at a time.
 */
#include "host/HostCommandLine.h"

#include <cwctype>

namespace calvix::host {

namespace {

bool SameText(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

std::optional<unsigned> Seconds(std::wstring_view digits) {
  // Five digits cannot overflow the sum below; the price is that a padded "000030" is refused.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - L'0');
  }
  // Five digits still reach 99999, so the range needs its own check.
  if (value > kMaxTimeLimitSeconds) return std::nullopt;
  return value;
}

// One option without its "//"; false when it is not one of the host's.
bool ApplyOption(std::wstring_view option, HostCommandLine& line) {
  if (SameText(option, L"nologo")) {
    line.logo = false;
  } else if (SameText(option, L"logo")) {
    line.logo = true;
  } else if (SameText(option, L"B")) {
    line.batch = true;
  } else if (SameText(option, L"I")) {
    line.batch = false;
  } else if (option.size() > 2 && SameText(option.substr(0, 2), L"T:")) {
    // A bare "T:" fails the length test above and is refused as unknown.
    const std::optional<unsigned> seconds = Seconds(option.substr(2));
    if (!seconds) return false;
    line.timeLimitSeconds = *seconds;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<HostCommandLine> ParseHostCommandLine(const std::vector<std::wstring>& arguments, std::wstring& error) {
  HostCommandLine line;
  bool haveScript = false;
  for (const std::wstring& argument : arguments) {
    const std::wstring_view text = argument;
    if (text.size() >= 2 && text.substr(0, 2) == L"//") {
      // When an option is repeated or contradicted, the last one wins.
      if (!ApplyOption(text.substr(2), line)) {
        error = L"unknown option " + argument;
        return std::nullopt;
      }
    } else if (!haveScript) {
      line.script = argument;
      haveScript = true;
    } else {
      line.arguments.push_back(argument);
    }
  }
  if (!haveScript) {
    error = L"no script named";
    return std::nullopt;
  }
  return line;
}

std::optional<NamedArgument> NamedArgumentOf(std::wstring_view argument) {
  if (argument.size() < 2 || argument[0] != L'/') return std::nullopt;
  const std::wstring_view body = argument.substr(1);
  // Only the first colon splits: "/out:C:\a.txt" gives "out" and "C:\a.txt".
  const std::size_t colon = body.find(L':');
  if (colon == 0) return std::nullopt;
  // No colon means no value, while "/empty:" has a value that is empty.
  if (colon == std::wstring_view::npos) return NamedArgument{std::wstring(body), std::nullopt};
  return NamedArgument{std::wstring(body.substr(0, colon)), std::wstring(body.substr(colon + 1))};
}

}  // namespace calvix::host
