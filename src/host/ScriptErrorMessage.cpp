#include "host/ScriptErrorMessage.h"

namespace calvix::host {

std::wstring HexStatus(std::uint32_t status) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring text = L"0x";
  // Takes four bits at a time from the top, so leading zeros stay: 0x1A gives "0x0000001A".
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(status >> shift) & 0xF];
  return text;
}

void FillStandardTexts(ScriptLanguage language, ScriptErrorFacts& facts) {
  if (!facts.description.empty()) return;
  const std::optional<StandardScriptError> standard = StandardScriptErrorOf(language, facts.number);
  if (!standard) return;
  facts.description = standard->description;
  if (facts.source.empty()) facts.source = standard->source;
}

std::wstring ScriptErrorMessage(const ScriptErrorFacts& facts) {
  std::wstring message = facts.scriptPath;
  if (facts.hasPosition)
    message += L"(" + std::to_wstring(facts.line + 1ull) + L", " + std::to_wstring(facts.column + 1ll) + L")";
  message += L" ";
  // Stands in when neither text is known, so the status never follows the path alone.
  if (facts.source.empty() && facts.description.empty()) message += L"error";
  message += facts.source;
  if (!facts.source.empty() && !facts.description.empty()) message += L": ";
  message += facts.description;
  message += L" (" + HexStatus(facts.number) + L")";
  if (!facts.lineText.empty()) message += L"\n    " + facts.lineText;
  return message;
}

}  // namespace calvix::host
