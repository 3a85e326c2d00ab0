/*
 * Feeds whole INI texts to ReadPlainIniText and checks both what it reads and what it refuses. The
 * helper flattens the optional result into one string, so a single comparison covers section
 * names, entry lines, their order and a refusal. One table holds texts that must be read, the
 * other holds texts that must give nothing.
 */
#include "ini/PlainIniText.h"

#include <gtest/gtest.h>

namespace calvix::ini {
namespace {

// "name: line|line; name: ..." for a comparison that shows the whole reading.
std::string Shown(const std::optional<std::vector<IniSectionLines>>& sections) {
  // A refusal needs its own text, because a plain file without sections is a success and shows as
  // the empty string.
  if (!sections) return "<not plain>";
  std::string shown;
  for (const IniSectionLines& section : *sections) {
    shown += section.name + ":";
    for (const std::string& line : section.lines) shown += " " + line;
    shown += ";";
  }
  return shown;
}

TEST(PlainIniText, ReadsSectionsAndEntriesInFileOrder) {
  struct Case {
    const char* what;
    std::string text;
    std::string sections;
  };
  // A section without entries shows as "Empty:;". The row with "k=a=b" passes because only the
  // first "=" divides key from value, and the line is handed back whole.
  const Case cases[] = {
      {"empty", "", ""},
      {"blank lines only", "\r\n\n", ""},
      {"entries", "[App]\r\nName=Demo\r\nPath=C:\\x\r\n[Empty]\r\n[Odd]\r\nk=a=b\r\ne=\r\n",
       "App: Name=Demo Path=C:\\x;Empty:;Odd: k=a=b e=;"},
      {"LF line ends, no end on the last line", "[a]\nk=1\n\n[b]\nj=2", "a: k=1;b: j=2;"},
      {"blanks and quotes inside names and values", "[My Section]\r\nmy key=a \"b\" c\r\n",
       "My Section: my key=a \"b\" c;"},
      {"the same key in two sections", "[a]\r\nk=1\r\n[b]\r\nk=2\r\n", "a: k=1;b: k=2;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(ReadPlainIniText(c.text)), c.sections) << c.what;
}

TEST(PlainIniText, DeclinesWhatTheProfileFunctionsMayReadOtherwise) {
  // Declining is all or nothing: one such line refuses the sections read before it too. "[a]b]"
  // begins and ends like a header, so only the search for brackets inside the name catches it. The
  // zero byte row gives its length, 10, since a string built from the bare literal would end at
  // the zero.
  const std::pair<const char*, std::string> cases[] = {
      {"a comment", "[a]\r\n; note\r\nk=1\r\n"},
      {"a line before the first header", "k=1\r\n[a]\r\n"},
      {"a comment before the first header", "; about\r\n[a]\r\n"},
      {"a line without =", "[a]\r\nbare\r\n"},
      {"an indented line", "[a]\r\n k=1\r\n"},
      {"a blank before =", "[a]\r\nk =1\r\n"},
      {"a blank after =", "[a]\r\nk= 1\r\n"},
      {"a blank at the line end", "[a]\r\nk=1 \r\n"},
      {"a quoted value", "[a]\r\nk=\"1\"\r\n"},
      {"a value in single quotes", "[a]\r\nk='1'\r\n"},
      {"an empty key", "[a]\r\n=1\r\n"},
      {"two keys of one name", "[a]\r\nk=1\r\nK=2\r\n"},
      {"two sections of one name", "[a]\r\n[A]\r\n"},
      {"a header with text after it", "[a] x\r\n"},
      {"a header with a blank inside its brackets", "[ a]\r\n"},
      {"a bracket inside a header", "[a]b]\r\n"},
      {"an empty header", "[]\r\n"},
      {"a tab", "[a]\r\nk=1\t2\r\n"},
      {"a lone CR", "[a]\rk=1\r\n"},
      {"a byte outside ASCII", "[a]\r\nk=caf\xe9\r\n"},
      {"Ctrl-Z", "[a]\r\nk=1\r\n\x1a"},
      {"a zero byte", std::string("[a]\r\nk=1\0\r\n", 10)},
      {"a byte order mark", "\xef\xbb\xbf[a]\r\n"},
  };
  for (const auto& [what, text] : cases) EXPECT_EQ(Shown(ReadPlainIniText(text)), "<not plain>") << what;
}

}  // namespace
}  // namespace calvix::ini
