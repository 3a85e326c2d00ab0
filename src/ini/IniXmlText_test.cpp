#include "ini/IniXmlText.h"

#include <gtest/gtest.h>

#include <limits>

#include "ini/IniLimits.h"

namespace calvix::ini {
namespace {

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// The text, or the status in its place when the building stops.
std::string BuildIniXmlText(std::string_view filePath, const std::vector<IniSectionLines>& sections,
                            std::size_t maxLength = kNoLimit) {
  std::string text;
  switch (ini::BuildIniXmlText(filePath, sections, maxLength, text)) {
    case IniXmlTextStatus::Built:
      return text;
    case IniXmlTextStatus::UnwritableText:
      return "<unwritable>";
    case IniXmlTextStatus::TooLong:
      return "<too long>";
  }
  return "<unknown>";
}

// The root keeps its separate end tag on a line of its own, and the backslash in the path needs no
// escape.
TEST(IniXmlText, NoSectionsGiveTheRootOnly) {
  EXPECT_EQ(BuildIniXmlText("C:\\a.ini", {}),
            std::string(kHead) + "<configuration filepath=\"C:\\a.ini\">\n</configuration>\n");
}

TEST(IniXmlText, SectionsAndEntriesInGivenOrder) {
  const std::vector<IniSectionLines> sections = {
      {"App", "App", {"Name=Demo", "Path=C:\\x"}},
      {"Empty", "Empty", {}},
      {"Odd", "Odd", {"a=b=c", "k="}},
  };
  EXPECT_EQ(BuildIniXmlText("z.ini", sections), std::string(kHead) +
                                                    "<configuration filepath=\"z.ini\">\n"
                                                    "\t<App>\n"
                                                    "\t\t<add key=\"Name\" value=\"Demo\" />\n"
                                                    "\t\t<add key=\"Path\" value=\"C:\\x\" />\n"
                                                    "\t</App>\n"
                                                    "\t<Empty>\n"
                                                    "\t</Empty>\n"
                                                    "\t<Odd>\n"
                                                    "\t\t<add key=\"a\" value=\"b=c\" />\n"
                                                    "\t\t<add key=\"k\" value=\"\" />\n"
                                                    "\t</Odd>\n"
                                                    "</configuration>\n");
}

TEST(IniXmlText, AttributeTextsUseEntities) {
  const std::vector<IniSectionLines> sections = {{"S", "S", {"a&b<c\"d>=x&y<\"z'", "tab=1\t2"}}};
  EXPECT_EQ(BuildIniXmlText("C:\\&<\".ini", sections),
            std::string(kHead) +
                "<configuration filepath=\"C:\\&amp;&lt;&quot;.ini\">\n"
                "\t<S>\n"
                "\t\t<add key=\"a&amp;b&lt;c&quot;d>\" value=\"x&amp;y&lt;&quot;z'\" />\n"
                "\t\t<add key=\"tab\" value=\"1&#9;2\" />\n"
                "\t</S>\n"
                "</configuration>\n");
}

TEST(IniXmlText, SectionsAreWrittenUnderTheirElementNames) {
  EXPECT_EQ(BuildIniXmlText("f", {{"My Section", "My_x0020_Section", {"k=v"}}}),
            std::string(kHead) +
                "<configuration filepath=\"f\">\n\t<My_x0020_Section>\n\t\t<add key=\"k\" value=\"v\" />\n"
                "\t</My_x0020_Section>\n</configuration>\n");
}

// A line without "=" holds no value the export could read as a string, and a key the file format
// reads as structure cannot be written back: both are marked as lines the import leaves alone.
TEST(IniXmlText, LinesTheImportCannotWriteBackAreMarkedKept) {
  EXPECT_EQ(BuildIniXmlText("f", {{"Desktop", "Desktop", {"FontSmoothingGamma", "Wallpaper=", "[x=1", " ;c=2"}}}),
            std::string(kHead) +
                "<configuration filepath=\"f\">\n\t<Desktop>\n"
                "\t\t<add key=\"FontSmoothingGamma\" value=\"(null)\" readonly=\"true\" />\n"
                "\t\t<add key=\"Wallpaper\" value=\"\" />\n"
                "\t\t<add key=\"[x\" value=\"1\" readonly=\"true\" />\n"
                "\t\t<add key=\" ;c\" value=\"2\" readonly=\"true\" />\n"
                "\t</Desktop>\n</configuration>\n");
}

// What the import would refuse, the export refuses too, kept lines included.
TEST(IniXmlText, TextsTheImportRefusesStopTheText) {
  const std::string longest(kMaxProfileTextBytes, 't');
  const std::string tooLong(kMaxProfileTextBytes + 1, 't');
  struct Case {
    IniSectionLines section;
    bool writable;
  };
  const Case cases[] = {
      {{longest, "s", {longest + "=" + longest, longest}}, true},
      {{tooLong, "s", {}}, false},
      {{"s", "s", {tooLong + "=v"}}, false},
      {{"s", "s", {"k=" + tooLong}}, false},
      {{"s", "s", {tooLong}}, false},  // a kept line too
      {{"x]y", "x_x005D_y", {}}, false},
      {{"x[y", "x_x005B_y", {"k=]"}}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildIniXmlText("f", {c.section}) != "<unwritable>", c.writable) << c.section.name.substr(0, 10);
}

TEST(IniXmlText, TheTextStopsAtItsLimit) {
  const std::vector<IniSectionLines> sections = {{"a", "a", {"k=v"}}, {"b", "b", {"quotes=\"\"\"\""}}};
  const std::string text = BuildIniXmlText("f", sections);
  EXPECT_EQ(BuildIniXmlText("f", sections, text.size()), text);
  EXPECT_EQ(BuildIniXmlText("f", sections, text.size() - 1), "<too long>");
  // Each entry is measured as it is added: an entry over the limit is not followed by others.
  const std::string head = BuildIniXmlText("f", {});
  EXPECT_EQ(BuildIniXmlText("f", sections, head.size() + 10), "<too long>");
}

TEST(IniXmlText, EntryLinesSplitAtTheFirstEquals) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
    bool kept;
  };
  const Case cases[] = {
      {"k=v", "k", "v", false},
      {"k=v=w", "k", "v=w", false},
      {"=v", "", "v", false},
      {"k=", "k", "", false},
      {"no equals", "no equals", "(null)", true},
      {"", "", "(null)", true},
      {"[x=1", "[x", "1", true},
      {";c=1", ";c", "1", true},
      {"a[b;=1", "a[b;", "1", false},
  };
  for (const Case& c : cases) {
    const IniEntry entry = SplitEntryLine(c.line);
    EXPECT_EQ(entry.key, c.key) << c.line;
    EXPECT_EQ(entry.value, c.value) << c.line;
    EXPECT_EQ(entry.kept, c.kept) << c.line;
  }
}

}  // namespace
}  // namespace calvix::ini
