/*
 * Compares the built XML with whole expected strings, so a change to indents, line ends, attribute
 * order or escaping fails here. The last test checks the line splitting on its own, without the
 * XML around it.
 */
#include "ini/IniXmlText.h"

#include <gtest/gtest.h>

namespace calvix::ini {
namespace {

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// The root keeps its separate end tag on a line of its own, and the backslash in the path needs no
// escape.
TEST(IniXmlText, NoSectionsGiveTheRootOnly) {
  EXPECT_EQ(BuildIniXmlText("C:\\a.ini", {}),
            std::string(kHead) + "<configuration filepath=\"C:\\a.ini\">\n</configuration>\n");
}

// A section without lines still gets both tags, and a line without "=" still gets an entry.
TEST(IniXmlText, SectionsAndEntriesInGivenOrder) {
  const std::vector<IniSectionLines> sections = {
      {"App", {"Name=Demo", "Path=C:\\x"}},
      {"Empty", {}},
      {"Odd", {"a=b=c", "bare line", "k="}},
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
                                                    "\t\t<add key=\"bare line\" value=\"(null)\" />\n"
                                                    "\t\t<add key=\"k\" value=\"\" />\n"
                                                    "\t</Odd>\n"
                                                    "</configuration>\n");
}

// The path, the keys and the values all pass through the same escaping. The first line splits at
// the "=" after ">", so its key is a&b<c"d> and its value x&y<"z', where ">" and the apostrophe
// stay literal.
TEST(IniXmlText, AttributeTextsUseEntities) {
  const std::vector<IniSectionLines> sections = {{"S", {"a&b<c\"d>=x&y<\"z'", "tab=1\t2"}}};
  EXPECT_EQ(BuildIniXmlText("C:\\&<\".ini", sections),
            std::string(kHead) +
                "<configuration filepath=\"C:\\&amp;&lt;&quot;.ini\">\n"
                "\t<S>\n"
                "\t\t<add key=\"a&amp;b&lt;c&quot;d>\" value=\"x&amp;y&lt;&quot;z'\" />\n"
                "\t\t<add key=\"tab\" value=\"1&#9;2\" />\n"
                "\t</S>\n"
                "</configuration>\n");
}

// The space stays in both tags. WriteIniFromXml takes section names from node names, so a
// replacement made here would come back as a different section.
TEST(IniXmlText, SectionNamesAreWrittenUnchanged) {
  // Not an XML name: the text is malformed on purpose, and the loader says so.
  EXPECT_EQ(BuildIniXmlText("f", {{"My Section", {}}}),
            std::string(kHead) + "<configuration filepath=\"f\">\n\t<My Section>\n\t</My Section>\n</configuration>\n");
}

TEST(IniXmlText, EntryLinesSplitAtTheFirstEquals) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
  };
  // "k=" and "no equals" must stay apart: the first has an empty value, the second the text
  // "(null)". An empty key is accepted, as "=v" shows.
  const Case cases[] = {
      {"k=v", "k", "v"},  {"k=v=w", "k", "v=w"}, {"=v", "", "v"}, {"k=", "k", ""}, {"no equals", "no equals", "(null)"},
      {"", "", "(null)"},
  };
  for (const Case& c : cases) {
    const IniEntry entry = SplitEntryLine(c.line);
    // A string_view compared with a C string compares characters, not addresses.
    EXPECT_EQ(entry.key, c.key) << c.line;
    EXPECT_EQ(entry.value, c.value) << c.line;
  }
}

}  // namespace
}  // namespace calvix::ini
