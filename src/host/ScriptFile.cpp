#include "host/ScriptFile.h"

namespace calvix::host {

namespace {

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Only text is folded to lower case, so tail must be given in lower case.
bool EndsWithNoCase(std::wstring_view text, std::wstring_view tail) {
  if (text.size() < tail.size()) return false;
  const std::wstring_view end = text.substr(text.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (AsciiLower(end[i]) != tail[i]) return false;
  return true;
}

}  // namespace

std::optional<ScriptLanguage> LanguageOfScript(std::wstring_view path) {
  // The directory is cut off first, so "dir\.js" is judged as ".js", which the length checks below
  // refuse.
  const std::wstring_view name = ScriptFileName(path);
  // A name that is only the extension is not a script file.
  if (name.size() > 4 && EndsWithNoCase(name, L".vbs")) return ScriptLanguage::VBScript;
  if (name.size() > 3 && EndsWithNoCase(name, L".js")) return ScriptLanguage::JScript;
  return std::nullopt;
}

const wchar_t* EngineProgId(ScriptLanguage language) {
  return language == ScriptLanguage::VBScript ? L"VBScript" : L"JScript";
}

std::wstring_view ScriptFileName(std::wstring_view path) {
  // The colon covers drive-relative paths: "C:a.vbs" gives "a.vbs".
  const std::size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

std::wstring_view ScriptFolderName(std::wstring_view path) {
  std::wstring_view folder = path.substr(0, path.size() - ScriptFileName(path).size());
  const bool driveRoot = folder.size() == 3 && folder[1] == L':';
  if (!driveRoot && folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.remove_suffix(1);
  return folder;
}

ScriptTextLayout LayoutOfScriptText(std::string_view bytes) {
  // The offset skips the mark itself, two bytes here and three for UTF-8.
  if (bytes.starts_with("\xFF\xFE")) return {ScriptEncoding::Utf16, 2};
  if (bytes.starts_with("\xEF\xBB\xBF")) return {ScriptEncoding::Utf8, 3};
  return {ScriptEncoding::Ansi, 0};
}

}  // namespace calvix::host
