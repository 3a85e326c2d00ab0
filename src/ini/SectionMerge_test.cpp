/*
 * Tests the merge of entries into a section, the name comparison beneath it, the write buffer's
 * layout and size limit, and the check that allows a file's sections to be rewritten. The
 * functions are called separately on literal data, with no file and no profile function involved.
 * Most tests are tables whose rows carry a description that is printed when the row fails.
 * Accepted merges are compared line by line, since order and key spelling are part of the result.
 */
#include "ini/SectionMerge.h"

#include <gtest/gtest.h>

#include "ini/IniLimits.h"

namespace calvix::ini {
namespace {

using Lines = std::vector<std::string>;

TEST(SectionMerge, KeepsUnnamedEntriesReplacesNamedOnesInPlaceAndAppendsNewOnes) {
  struct Case {
    const char* what;
    Lines present;
    std::vector<SectionEntry> entries;
    Lines merged;
  };
  // In the row with five entries, "A" finds the "a" appended two entries earlier and sets it to 3,
  // while "K" and then "k" both change the present "k", which ends at 5. The keys keep the
  // spelling and place they had first.
  const Case cases[] = {
      {"new section", {}, {{"b", "2"}, {"a", "1"}}, {"b=2", "a=1"}},
      {"replaced in place, others kept in order",
       {"x=1", "Name=Old", "y=2"},
       {{"New", "n"}, {"Name", "New"}},
       {"x=1", "Name=New", "y=2", "New=n"}},
      {"the file's spelling of a key stays", {"Name=Old"}, {{"NAME", "new"}}, {"Name=new"}},
      {"the document's last value, where it first names the key",
       {"k=0"},
       {{"a", "1"}, {"b", "2"}, {"A", "3"}, {"K", "4"}, {"k", "5"}},
       {"k=5", "a=3", "b=2"}},
      {"only the first of two present keys changes", {"k=1", "K=2"}, {{"k", "9"}}, {"k=9", "K=2"}},
      {"values as written, further = and blanks included", {"k=a=b"}, {{"j", " x=y "}}, {"k=a=b", "j= x=y "}},
      {"empty values", {"k="}, {{"k", ""}, {"e", ""}}, {"k=", "e="}},
      {"names that differ outside case differ", {"ab=1"}, {{"a b", "2"}}, {"ab=1", "a b=2"}},
  };
  for (const Case& c : cases) {
    const auto merged = MergeSectionLines(c.present, c.entries);
    // ASSERT rather than EXPECT, because the next line dereferences the optional and must not run
    // when the merge was declined.
    ASSERT_TRUE(merged) << c.what;
    EXPECT_EQ(*merged, c.merged) << c.what;
  }
}

TEST(SectionMerge, DeclinesWhereTheProfileFunctionsMightCompareOtherwise) {
  struct Case {
    const char* what;
    Lines present;
    std::vector<SectionEntry> entries;
  };
  // One bad key declines the whole merge, even where the entry to write is ordinary and the
  // trouble lies in another present line.
  const Case cases[] = {
      {"a present line without =", {"bare", "k=1"}, {{"k", "2"}}},
      {"a non-ASCII present key", {"caf\xe9=1"}, {{"k", "2"}}},
      {"a non-ASCII new key", {}, {{"CAF\xc9", "1"}}},
      {"a key starting with a blank", {}, {{" k", "1"}}},
      {"a key ending with a blank", {"k =1"}, {{"j", "1"}}},
      {"a tab in a key", {}, {{"a\tb", "1"}}},
      {"an empty key", {}, {{"", "1"}}},
      {"an empty present key", {"=1"}, {{"k", "1"}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(MergeSectionLines(c.present, c.entries)) << c.what;
}

TEST(SectionMerge, NamesCompareIgnoringAsciiCaseOnly) {
  EXPECT_TRUE(SameProfileName("Name", "nAME"));
  EXPECT_TRUE(SameProfileName("a[1]", "A[1]"));
  EXPECT_FALSE(SameProfileName("Name", "Names"));
  EXPECT_FALSE(SameProfileName("a b", "a_b"));
  EXPECT_FALSE(SameProfileName("@", "`"));  // 0x40 and 0x60 differ by the case bit, and are no letters
  // "@" and "[" stand directly before "A" and after "Z", so this also checks both edges of the
  // folded range.
  EXPECT_EQ(FoldedProfileName("My Key[A-Z]@"), "my key[a-z]@");
  EXPECT_TRUE(IsComparableProfileName("My Key ~1"));
  EXPECT_FALSE(IsComparableProfileName("\x7f"));
}

TEST(SectionMerge, TheWriteBufferEndsEveryLineAndTheListWithZeroBytes) {
  // The length 8 is given because the expected text holds zeros: "a=1" and its zero take four
  // bytes, "b=" and its zero three, and the list's own zero one.
  EXPECT_EQ(SectionWriteBuffer({"a=1", "b="}), std::string("a=1\0b=\0\0", 8));
  const std::string line(kMaxProfileTextBytes - 2, 'k');  // with its zero and the final one: the limit
  EXPECT_EQ(SectionWriteBuffer({line})->size(), kMaxProfileTextBytes);
  // With one more character the line and its zero just reach the limit, so it is the final zero
  // that goes over.
  EXPECT_FALSE(SectionWriteBuffer({line + "x"}));
  // Either piece would fit by itself, which shows that the limit holds for the whole buffer and
  // not for each line.
  EXPECT_FALSE(SectionWriteBuffer({line.substr(0, 20000), line.substr(0, 20000)}));
}

TEST(SectionMerge, FilesWhoseSectionsHoldOnlyListedLinesMayBeRewritten) {
  struct Case {
    const char* what;
    std::string text;
    Lines sections;
    bool rewritable;
  };
  // The zero byte row passes its length, 9, to keep the zero in the text. The UTF-16 row is built
  // from a bare literal and so ends before its first zero: the function sees only the mark and
  // "[", and it is the mark that declines it.
  const Case cases[] = {
      {"empty", "", {}, true},
      {"entries and blank lines", "[a]\r\nk=1\r\n\r\n[b]\r\n  x = 2 \r\n", {"a", "b"}, true},
      {"comments before the first header", "; about\r\n;more\r\n[a]\r\nk=1\r\n", {"a"}, true},
      {"a comment in a section", "[a]\r\nk=1\r\n; note\r\n", {"a"}, false},
      {"an indented comment", "[a]\r\n \t;note\r\n", {"a"}, false},
      {"a comment after Ctrl-Z", "[a]\r\n\x1a;note\r\n", {"a"}, false},
      {"a comment without line end", "[a]\n;note", {"a"}, false},
      {"a zero byte", std::string("[a]\r\nk=\0\r\n", 9), {"a"}, false},
      {"UTF-8 byte order mark", "\xef\xbb\xbf[a]\r\nk=1\r\n", {"a"}, false},
      {"UTF-16 byte order mark", "\xff\xfe[\0a\0]\0", {"a"}, false},
      {"two sections of one name", "[a]\r\nk=1\r\n[A]\r\nj=2\r\n", {"a", "A"}, false},
      {"a non-ASCII section name", "[caf\xe9]\r\nk=1\r\n", {"caf\xe9"}, false},
      {"a section name with a blank at its end", "[a ]\r\nk=1\r\n", {"a "}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MayRewriteSections(c.text, c.sections), c.rewritable) << c.what;
}

}  // namespace
}  // namespace calvix::ini
