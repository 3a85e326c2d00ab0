/*
 * Judges INI arguments by their text and lengths alone, without touching the file system. The
 * checks keep no state and can run in any order; the mapping names are views into the caller's
 * text, which must outlive them.
 */
#include "ini/IniArguments.h"

#include "ini/IniLimits.h"

namespace calvix::ini {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsBareIniFileName(std::string_view file) {
  if (file.find_first_of("\\/") != std::string_view::npos) return false;
  // Only a letter before the colon makes a drive, so "1:x.ini" stays bare.
  return !(file.size() >= 2 && IsAsciiLetter(file[0]) && file[1] == ':');
}

std::size_t BareIniFullPathLength(std::size_t windowsFolderLength, std::size_t nameLength) {
  return windowsFolderLength + kBareIniNameSeparatorLength + nameLength;
}

std::vector<std::string_view> IniFileMappingNames(std::string_view file) {
  const size_t folder = file.find_last_of("\\/");
  if (folder != std::string_view::npos) file.remove_prefix(folder + 1);
  std::vector<std::string_view> names = {file};
  if (file.find(':') != std::string_view::npos) {
    names.push_back(file.substr(0, file.find(':')));
    // Middle parts are left out: "win.ini:x:y" adds "win.ini" and "y".
    names.push_back(file.substr(file.rfind(':') + 1));
  }
  // Trimming comes after the split, so "win.ini. :x" also yields "win.ini".
  for (std::string_view& name : names)
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return names;
}

bool IniFullPathFits(std::size_t fullPathLength) { return fullPathLength <= kMaxIniPathLength; }

bool IsOneLineProfileText(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

bool IsPlainSectionName(std::string_view section) { return section.find(']') == std::string_view::npos; }

bool IsPlainKeyName(std::string_view key) {
  if (key.find('=') != std::string_view::npos) return false;
  const size_t first = key.find_first_not_of(" \t\v\f");
  // An empty or all-blank key has no first character to misread, so it is plain.
  return first == std::string_view::npos || (key[first] != '[' && key[first] != ';');
}

}  // namespace calvix::ini
