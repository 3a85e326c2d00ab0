/*
 * Turns automation strings into narrow lookup keys and compares them without regard to letter
 * case, as Windows folds it.
 */
#include "spooler/SpoolerCollection.h"

#include <cwchar>

#include "platform/Strings.h"

namespace calvix::spooler {

std::string KeyText(BSTR text) {
  // A null string gives the empty key; other text ends at its first zero character.
  if (!text) return std::string();
  return FromWide(std::wstring_view(text, std::wcslen(text)));
}

namespace {

std::string Folded(std::string text) {
  if (!text.empty()) ::CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace

bool SameKey(const std::string& a, const std::string& b) { return a.size() == b.size() && Folded(a) == Folded(b); }

}  // namespace calvix::spooler
