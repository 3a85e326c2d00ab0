#include "ini/IniArguments.h"

#include "ini/IniLimits.h"

namespace calvix::ini {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsBareIniFileName(std::string_view file) {
  if (file.find_first_of("\\/") != std::string_view::npos) return false;
  return !(file.size() >= 2 && IsAsciiLetter(file[0]) && file[1] == ':');
}

std::size_t BareIniFullPathLength(std::size_t windowsFolderLength, std::size_t nameLength) {
  return windowsFolderLength + kBareIniNameSeparatorLength + nameLength;
}

bool IniFullPathFits(std::size_t fullPathLength) { return fullPathLength <= kMaxIniPathLength; }

bool IsOneLineProfileText(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

bool IsPlainSectionName(std::string_view section) { return section.find(']') == std::string_view::npos; }

bool IsPlainKeyName(std::string_view key) {
  if (key.find('=') != std::string_view::npos) return false;
  const size_t first = key.find_first_not_of(" \t\v\f");
  return first == std::string_view::npos || (key[first] != '[' && key[first] != ';');
}

}  // namespace calvix::ini
