#include "host/ScriptFile.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace calvix::host {
namespace {

TEST(ScriptFile, LanguageFollowsTheExtensionInAnyCase) {
  struct Case {
    const wchar_t* path;
    std::optional<ScriptLanguage> language;
  };
  // The rows without a language mark the edges: only the last extension counts, it needs a name in
  // front of it, and a dot in a folder name is no extension.
  const Case cases[] = {
      {L"Z:\\work\\report.vbs", ScriptLanguage::VBScript},
      {L"report.VBS", ScriptLanguage::VBScript},
      {L"C:/scripts/Report.Js", ScriptLanguage::JScript},
      {L"a.js", ScriptLanguage::JScript},
      {L"report.vbe", std::nullopt},
      {L"report.json", std::nullopt},
      {L"report.vbs.txt", std::nullopt},
      {L"report", std::nullopt},
      {L"", std::nullopt},
      {L".vbs", std::nullopt},
      {L"C:\\scripts\\.js", std::nullopt},
      {L"C:\\scripts.vbs\\report", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LanguageOfScript(c.path), c.language) << std::string(c.path, c.path + wcslen(c.path));
  EXPECT_STREQ(EngineProgId(ScriptLanguage::VBScript), L"VBScript");
  EXPECT_STREQ(EngineProgId(ScriptLanguage::JScript), L"JScript");
}

TEST(ScriptFile, NameIsWhatFollowsTheLastSeparator) {
  EXPECT_EQ(ScriptFileName(L"Z:\\work\\tests\\Host.vbs"), L"Host.vbs");
  EXPECT_EQ(ScriptFileName(L"tests/Host.js"), L"Host.js");
  // A drive's colon ends the path part just as a slash does.
  EXPECT_EQ(ScriptFileName(L"C:Host.vbs"), L"Host.vbs");
  EXPECT_EQ(ScriptFileName(L"Host.vbs"), L"Host.vbs");
  EXPECT_EQ(ScriptFileName(L"C:\\dir\\"), L"");
}

TEST(ScriptFolderName, FolderWithoutItsTrailingSeparator) {
  EXPECT_EQ(ScriptFolderName(L"Z:\\work\\bin\\calvixhost.exe"), L"Z:\\work\\bin");
  EXPECT_EQ(ScriptFolderName(L"\\\\server\\share\\calvixhost.exe"), L"\\\\server\\share");
  EXPECT_EQ(ScriptFolderName(L"C:\\calvixhost.exe"), L"C:\\");
  EXPECT_EQ(ScriptFolderName(L"calvixhost.exe"), L"");
}

TEST(ScriptFile, ByteOrderMarkChoosesTheEncoding) {
  struct Case {
    std::string bytes;
    ScriptEncoding encoding;
    std::size_t offset;
  };
  // A mark cut short, such as EF BB without BF, is no mark: the text then starts at offset 0.
  const Case cases[] = {
      {"\xFF\xFEW\0", ScriptEncoding::Utf16, 2},   {"\xEF\xBB\xBFWScript", ScriptEncoding::Utf8, 3},
      {"WScript.Echo 1", ScriptEncoding::Ansi, 0}, {"", ScriptEncoding::Ansi, 0},
      {"\xFF", ScriptEncoding::Ansi, 0},           {"\xEF\xBB", ScriptEncoding::Ansi, 0},
      {"\xFE\xFF\0W", ScriptEncoding::Ansi, 0},  // big-endian UTF-16 is not read
  };
  for (const Case& c : cases) {
    const ScriptTextLayout layout = LayoutOfScriptText(c.bytes);
    EXPECT_EQ(layout.encoding, c.encoding) << c.bytes;
    EXPECT_EQ(layout.textOffset, c.offset) << c.bytes;
  }
}

}  // namespace
}  // namespace calvix::host
