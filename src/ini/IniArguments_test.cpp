#include "ini/IniArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ini/IniLimits.h"

namespace calvix::ini {
namespace {

TEST(IniArguments, OnlyANameWithoutFolderOrDriveIsBare) {
  struct Case {
    std::string file;
    bool bare;
  };
  const Case cases[] = {
      {"app.ini", true},
      {"", true},
      {"win.ini:stream", true},
      {"1:x.ini", true},  // not a drive letter
      {"C:x.ini", false},
      {"c:", false},
      {"C:\\x.ini", false},
      {"sub\\x.ini", false},
      {"sub/x.ini", false},
      {"\\x.ini", false},
      {"\\\\server\\share\\x.ini", false},
      {".\\x.ini", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBareIniFileName(c.file), c.bare) << c.file;
}

// With C:\windows (10 characters) a bare name may have 248: folder, backslash and name make
// the 259 characters the path buffer holds besides its terminator.
TEST(IniArguments, AFileIsLookedUpAmongMappedFilesByItsLastPathPart) {
  using Names = std::vector<std::string_view>;
  EXPECT_EQ(IniFileMappingNames("win.ini"), Names{"win.ini"});
  EXPECT_EQ(IniFileMappingNames("C:\\windows\\WIN.INI"), Names{"WIN.INI"});
  EXPECT_EQ(IniFileMappingNames("Z:/tmp/system.ini. . "), Names{"system.ini"});
  EXPECT_EQ(IniFileMappingNames("C:win.ini"), (Names{"C:win.ini", "C", "win.ini"}));
  EXPECT_EQ(IniFileMappingNames("d\\win.ini:x:y"), (Names{"win.ini:x:y", "win.ini", "y"}));
  EXPECT_EQ(IniFileMappingNames("folder\\"), Names{""});
}

TEST(IniArguments, FullPathsFitUpTo259Characters) {
  constexpr std::size_t kWindowsFolder = 10;
  EXPECT_EQ(BareIniFullPathLength(kWindowsFolder, 248), kMaxIniPathLength);
  EXPECT_TRUE(IniFullPathFits(BareIniFullPathLength(kWindowsFolder, 248)));
  EXPECT_FALSE(IniFullPathFits(BareIniFullPathLength(kWindowsFolder, 249)));
  // The lengths that overran the buffer: the stack from 521 characters on, the return address at 600.
  for (const std::size_t length : {521u, 600u, 32767u, 65536u + 7u})
    EXPECT_FALSE(IniFullPathFits(BareIniFullPathLength(kWindowsFolder, length))) << length;
  EXPECT_TRUE(IniFullPathFits(0));
  EXPECT_TRUE(IniFullPathFits(259));
  EXPECT_FALSE(IniFullPathFits(260));
}

TEST(IniArguments, AProfileTextWithALineBreakIsRefused) {
  struct Case {
    std::string text;
    bool oneLine;
  };
  const Case cases[] = {
      {"", true},     {"demo", true}, {"a=b; [x] \t", true}, {"demo\r\n[Security]\r\nAdmin=yes", false},
      {"x\r", false}, {"\nx", false}, {"a\rb", false},       {std::string(kMaxProfileTextBytes, 'v'), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOneLineProfileText(c.text), c.oneLine) << c.text.substr(0, 40);
}

// Names the file format would read as structure once written: "x]y" as the header "[x]y]", the
// key "a=b" as key "a", the key "[evil]" as a section and ";c" as a comment.
TEST(IniArguments, NamesTheFileFormatReadsAsStructureAreNotPlain) {
  struct Case {
    std::string name;
    bool plainSection;
    bool plainKey;
  };
  const Case cases[] = {
      {"", true, true},           {"App", true, true},   {"x]y", false, true},
      {"]", false, true},         {"a=b", true, false},  {"=", true, false},
      {"[evil]", false, false},   {"[x", true, false},   {" \t[evil]", false, false},
      {";c", true, false},        {"  ;c", true, false}, {"a[b", true, true},
      {"a;b", true, true},        {"x[y", true, true},   {" ", true, true},
      {"My Section", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainSectionName(c.name), c.plainSection) << c.name;
    EXPECT_EQ(IsPlainKeyName(c.name), c.plainKey) << c.name;
  }
}

}  // namespace
}  // namespace calvix::ini
