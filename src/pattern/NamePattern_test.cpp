/*
 * Checks NamePattern through its public calls in two ways. Hand-written tables pair an expression
 * and a name with the answer, or the error number, that the dialect demands. Other tests compare
 * it with a small second implementation, on a fixed list and on random expressions: a parser turns
 * the expression into a tree of nodes, and a matcher walks the tree, handing the rest of the match
 * along as a callback. Both sides must agree on the compile result before a name is tried. One
 * seeded generator feeds expression, case mode and names in turn, so an added or removed draw
 * changes the cases after it.
 */
#include "pattern/NamePattern.h"

#include "pattern/HostileExpressions.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace calvix::pattern {
namespace {

constexpr bool kSensitive = true;
constexpr bool kInsensitive = false;

// The views own nothing, so their bytes must outlive the ExpectMatches call. Literals do, and so
// does a temporary such as as + "cb" written inside the call, which lives until the end of that
// statement. A table stored in a variable first could not hold such temporaries.
struct MatchCase {
  std::string_view expression;
  bool caseSensitive;
  std::string_view text;
  bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MatchCase. Without it, testing::PrintToString would print a failing case as raw bytes.
void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << "expression \"" << c.expression << "\" " << (c.caseSensitive ? "sensitive" : "insensitive") << " text \""
       << c.text << "\"";
}

// Yields just the two real answers, so a comparison with it also fails when Matches returns
// OutOfMemory or BudgetExhausted instead of a plain "no".
MatchResult Answer(bool matches) { return matches ? MatchResult::Match : MatchResult::NoMatch; }

// Each case gets a new NamePattern, so no case sees state left by another. An expression that does
// not compile ends the whole table, because ASSERT_EQ returns from this helper; a wrong answer is
// reported and the next case still runs.
void ExpectMatches(const std::vector<MatchCase>& cases, MemoTuning memoTuning = {}) {
  for (const MatchCase& c : cases) {
    NamePattern pattern(memoTuning);
    ASSERT_EQ(pattern.Compile(c.expression, c.caseSensitive), PatternError::Success) << testing::PrintToString(c);
    EXPECT_EQ(pattern.Matches(c.text), Answer(c.expected)) << testing::PrintToString(c);
  }
}

// ---- Matching -----------------------------------------------------------------------------

TEST(NamePatternTest, AnchorsAndStartOffsets) {
  // Offsets are tried from 0 to the length minus 1, and an empty name gets offset 0 alone. So
  // "a*$" on "bbb" tries 0, 1 and 2, where a* takes nothing and the end is not reached, yet it
  // matches the empty name. "!a" fails on "aa" because both offsets hold an a, and holds on "ab"
  // at offset 1.
  ExpectMatches({
      {"", kSensitive, "", true},
      {"", kSensitive, "abc", true},
      {"^", kSensitive, "", true},
      {"^", kSensitive, "abc", true},
      {"$", kSensitive, "", true},
      {"$", kSensitive, "a", false},
      {"^$", kSensitive, "", true},
      {"^$", kSensitive, "a", false},
      {"a*$", kSensitive, "bbb", false},  // the end offset is never a start offset
      {"a*$", kSensitive, "baa", true},
      {"a*$", kSensitive, "", true},
      {"\\.txt$", kSensitive, "readme.txt", true},
      {"\\.txt$", kSensitive, "readme.txt.bak", false},
      {"^read", kSensitive, "readme", true},
      {"^read", kSensitive, "unread", false},
      {"^readme$", kSensitive, "readme", true},
      {"^readme$", kSensitive, "readme2", false},
      {"a^b$c", kSensitive, "a^b$c", true},  // "^" and "$" elsewhere are literals
      {"^^", kSensitive, "^x", true},
      {"^^", kSensitive, "x^", false},
      {"\\$", kSensitive, "a$", true},
      {"!a", kSensitive, "a", false},
      {"!a", kSensitive, "aa", false},
      {"!a", kSensitive, "ab", true},
      {"!$", kSensitive, "", false},
      {"!$", kSensitive, "x", true},
  });
}

TEST(NamePatternTest, LiteralsOperatorsAndClosers) {
  ExpectMatches({
      {"*.txt", kSensitive, "readme.txt", false},  // a literal asterisk, any byte, then txt
      {"*.txt", kSensitive, "*xtxt", true},
      {"a**", kSensitive, "a*", true},  // a second quantifier byte is a literal
      {"a**", kSensitive, "aaa", false},
      {"a???", kSensitive, "?", true},
      {"a???", kSensitive, "b", false},
      {"a+*", kSensitive, "aa*", true},
      {"a+*", kSensitive, "aa", false},
      {"|a", kSensitive, "|a", true},
      {"|a", kSensitive, "a", false},
      {"a-b", kSensitive, "a-b", true},
      {"abc)def", kSensitive, "abc", true},  // a closer ends the expression
      {"abc)def", kSensitive, "def", false},
      {"abc]def", kSensitive, "xabcx", true},
      {"ab}(", kSensitive, "ab", true},
      {"\\t", kSensitive, "t", true},
      {"\\t", kSensitive, "\t", false},
      {"[\\t]", kSensitive, "\t", true},
      {"[\\t]", kSensitive, "t", false},
      {"[\\d]", kSensitive, "d", true},  // no abbreviations in classes
      {"[\\d]", kSensitive, "1", false},
      {"\\\\", kSensitive, "a\\b", true},
      {"\\.", kSensitive, "x", false},
      {".", kSensitive, "", false},
      {".", kSensitive, "x", true},
      {"[^a]", kSensitive, "", false},
  });
}

// The bar takes one item from each side, so "ab|cd" reads as a, then b or c, then d. A bar with
// nothing after it discards everything joined to it so far: in "xa|b|" both a and b go, and the x
// that is left matches "yx".
TEST(NamePatternTest, BarJoinsSingleItems) {
  ExpectMatches({
      {"ab|cd", kSensitive, "abd", true},
      {"ab|cd", kSensitive, "acd", true},
      {"ab|cd", kSensitive, "ab", false},
      {"ab|cd", kSensitive, "cd", false},
      {"a|b|c", kSensitive, "c", true},
      {"a|b|c", kSensitive, "d", false},
      {"(ab)|(cd)", kSensitive, "xcd", true},
      {"x(ab)|(cd)y", kSensitive, "xcdy", true},
      {"x(ab)|(cd)y", kSensitive, "xaby", true},
      {"x(ab)|(cd)y", kSensitive, "xy", false},
      {"^a*|b$", kSensitive, "aab", false},  // (a*)|b, then the end
      {"^a*|b$", kSensitive, "aa", true},
      {"^a|b*$", kSensitive, "bbb", true},
      {"^!a|b.$", kSensitive, "ab", false},  // (!a)|b, then any byte, then the end
      {"^!a|b.$", kSensitive, "bc", true},
      {"(a|)", kSensitive, "", true},  // a dangling bar drops the alternation: ()
      {"(a|)", kSensitive, "zzz", true},
      {"xa|", kSensitive, "x", true},  // compiles as x
      {"xa|", kSensitive, "a", false},
      {"xa|b|", kSensitive, "yx", true},
      {"^(a|)b", kSensitive, "b", true},
      {"^(a|)b", kSensitive, "ab", false},
      {"a|!", kSensitive, "a", true},    // "!" can start an item: a or the never-matching !()
      {"^a|!$", kSensitive, "b", true},  // a or "not at the end"
      {"^a|!$", kSensitive, "", false},
  });
}

// The two captures at the end are a matter of counting: in "^{a*}a\\0$" the group takes n bytes,
// one a follows and the group's n bytes come again, 2n + 1 in all. Four bytes cannot be split that
// way; five can, with n = 2.
TEST(NamePatternTest, Quantifiers) {
  ExpectMatches({
      {"^ab*c$", kSensitive, "ac", true},
      {"^ab*c$", kSensitive, "abbbc", true},
      {"^ab+c$", kSensitive, "ac", false},
      {"^ab+c$", kSensitive, "abbc", true},
      {"^ab?c$", kSensitive, "abbc", false},
      {"^ab??c$", kSensitive, "abc", true},
      {"^ab*?c$", kSensitive, "abbc", true},
      {"^ab+?c$", kSensitive, "abbc", true},
      {"^(ab)+$", kSensitive, "ababab", true},
      {"^(ab)+$", kSensitive, "ababa", false},
      {"^(a|b)*c(a|b)*$", kSensitive, "abcba", true},
      {"^[a-z]+\\d*\\.log$", kSensitive, "server12.log", true},
      {"^[a-z]+\\d*\\.log$", kSensitive, "server12.log1", false},
      {"^[a-z]+\\d*\\.log$", kSensitive, "12.log", false},
      // "!" takes the atom without its quantifier, so the star repeats the negation, whose
      // iterations consume nothing and are therefore never accepted.
      {"!a*b", kSensitive, "ab", true},
      {"^!a*b", kSensitive, "ab", false},
      // The required pass of "+" may consume nothing; later passes may not.
      {"^(!a)+b", kSensitive, "b", true},
      {"^(!a)+b", kSensitive, "ab", false},
      {"^()+$", kSensitive, "", true},
      {"^()*x", kSensitive, "x", true},
      // Runs of one byte give bytes back only where what follows could use them.
      {"^a*a$", kSensitive, "aaa", true},
      {"^a+?a$", kSensitive, "aa", true},
      {"^a*?b", kSensitive, "aaab", true},
      {"^[a-z]*\\d$", kSensitive, "abc1", true},
      {"^[a-z]*[a-z0-9]$", kSensitive, "abc", true},
      {"^(ba*)+c", kSensitive, "baabac", true},
      {"^(ba*)+c", kSensitive, "baab", false},
      {"^!(a*)b", kSensitive, "b", false},  // a* matches nothing at any offset
      {"^{a*}a\\0$", kSensitive, "aaaa", false},
      {"^{a*}a\\0$", kSensitive, "aaaaa", true},
  });
}

// A NamePattern keeps its matchers and its lowered buffer from one call to the next. Running the
// names through one object, with longer and shorter ones mixed and an empty one among them, shows
// up anything an earlier call leaves behind; the fresh object is the yardstick.
TEST(NamePatternTest, ReusedPatternAnswersLikeAFreshOne) {
  const std::vector<std::string_view> expressions = {"^{a|b}+\\0$", "(x|y)*z", "^!(ab)\\w", "{.}\\0", "a+?b$"};
  const std::vector<std::string_view> texts = {"abb", "", "xyz", "ab", "cdd", "aba", "yyyz", "aab", "b", "zz"};
  for (const std::string_view expression : expressions) {
    // Declared outside the loop over the names on purpose: moving it inside would make both sides
    // fresh and the comparison empty.
    NamePattern reused;
    ASSERT_EQ(reused.Compile(expression), PatternError::Success);
    for (const std::string_view text : texts) {
      NamePattern fresh;
      ASSERT_EQ(fresh.Compile(expression), PatternError::Success);
      EXPECT_EQ(reused.Matches(text), fresh.Matches(text)) << expression << " on " << text;
    }
  }
}

// The atom is tested as a whole at the current offset. "^!(ab)" accepts "ac", since the group
// fails at its second byte, and rejects "abc", since ab stands at offset 0 whatever comes after
// it.
TEST(NamePatternTest, NegationTestsOneAtomWithoutConsuming) {
  ExpectMatches({
      {"^!a", kSensitive, "", true},
      {"^!a", kSensitive, "b", true},
      {"^!a", kSensitive, "a", false},
      {"^!a", kSensitive, "ba", true},
      {"^!!ab", kSensitive, "ab", false},  // !!a consumes nothing: the same byte must be a and b
      {"^!!a.", kSensitive, "ab", true},
      {"^!(ab)", kSensitive, "ac", true},
      {"^!(ab)", kSensitive, "abc", false},
      {"^!\\d\\w", kSensitive, "x1", true},
      {"^!\\d\\w", kSensitive, "1x", false},
      {"a!", kSensitive, "a", false},  // a bare "!" negates the empty atom and never holds
      {"^!{a}b", kSensitive, "b", true},
  });
}

// The "^{a\\0}+$" cases follow from the group growing by one byte a pass. The first pass takes a
// and an empty back-reference, 1 byte; the second takes a and the last capture, 2 bytes; the third
// takes 3. The totals are 1, 3 and 6, so "aaa" and "aaaaaa" match and "aa" does not.
TEST(NamePatternTest, CapturesAndBackReferences) {
  ExpectMatches({
      {"{a}\\0", kSensitive, "xaay", true},
      {"{a}\\0", kSensitive, "xay", false},
      {"^{.}.\\0$", kSensitive, "aba", true},
      {"^{.}.\\0$", kSensitive, "abb", false},
      {"^{.*}-\\0$", kSensitive, "ab-ab", true},
      {"^{.*}-\\0$", kSensitive, "ab-ba", false},
      // \01 is group 1: the longest run of digits names the group.
      {"^{a}{b}\\01$", kSensitive, "abb", true},
      {"^{}{}{}{}{}{}{}{}{}{}{}{}{x}\\12$", kSensitive, "xx", true},
      // Backtracking out of a group restores what it had recorded (here: nothing).
      {"^({.}x)?\\0$", kSensitive, "a", false},
      {"^({.}x)?\\0$", kSensitive, "axa", true},
      // Captures made while testing a negated atom do not survive it.
      {"^!({a}b)\\0$", kSensitive, "a", false},
      // A group not yet recorded matches the empty run; inside itself it sees its last pass.
      {"{a\\0}", kSensitive, "a", true},
      {"^{a\\0}+$", kSensitive, "a", true},
      {"^{a\\0}+$", kSensitive, "aa", false},
      {"^{a\\0}+$", kSensitive, "aaa", true},
      {"^{a\\0}+$", kSensitive, "aaaaaa", true},
      // "+" records into the same group on every pass.
      {"^{a|b}+\\0$", kSensitive, "abb", true},
      {"^{a|b}+\\0$", kSensitive, "aba", false},
      // An empty iteration is refused, so it cannot overwrite the last capture with nothing.
      {"^({b|!x})*\\0$", kSensitive, "b", false},
      {"^({b|!x})*\\0$", kSensitive, "bb", true},
      {"^({b|!x})*\\0$", kSensitive, "", true},
      // Back-references fold case like the rest of the text.
      {"^{a.}\\0$", kInsensitive, "AbaB", true},
  });
}

// A line break is a carriage return, or a line feed with an optional carriage return before it.
// For "a\r\n" the first choice leaves the line feed over and the end anchor fails, so the second
// choice has to be tried; "a\n\r" has no such way out. Case-insensitive mode lowers the expression
// too, which turns \\D into the digit abbreviation.
TEST(NamePatternTest, Abbreviations) {
  ExpectMatches({
      {"^\\a$", kSensitive, "Z", true},
      {"^\\a$", kSensitive, "7", true},
      {"^\\a$", kSensitive, "_", false},
      {"^x\\by$", kSensitive, "x y", true},
      {"^x\\by$", kSensitive, "x\ty", true},
      {"^x\\by$", kSensitive, "xty", false},
      {"^\\c$", kSensitive, "q", true},
      {"^\\c$", kSensitive, "1", false},
      {"^\\d$", kSensitive, "5", true},
      {"^\\d$", kSensitive, "d", false},
      {"^\\h+$", kSensitive, "09afAF", true},
      {"^\\h+$", kSensitive, "0g", false},
      {"^\\w$", kSensitive, "Words", true},
      {"^\\w$", kSensitive, "two words", false},
      {"^\\z\\.\\z$", kSensitive, "10.25", true},
      {"^\\z\\.\\z$", kSensitive, "10.", false},
      {"^a\\n$", kSensitive, "a\r", true},
      {"^a\\n$", kSensitive, "a\n", true},
      {"^a\\n$", kSensitive, "a\r\n", true},
      {"^a\\n$", kSensitive, "a\n\r", false},
      {"^a\\n$", kSensitive, "an", false},
      {"\\q", kSensitive, "say \"hi\" now", true},
      {"\\q", kSensitive, "it's 'x'", true},
      {"\\q", kSensitive, "\"\"", true},
      {"\\q", kSensitive, "\"open", false},
      {"\\q", kSensitive, "'mixed\"", false},
      {"^\\q$", kSensitive, "\"a'b\"", true},
      {"^\\d{2}$", kSensitive, "1", false},  // the abbreviation is one item: {2} is a capture
      {"^\\d+$", kSensitive, "2024", true},
      {"^\\D$", kInsensitive, "7", true},
  });
}

// A range ends at its upper byte, so in "[a-c-e]" the second hyphen is a member of its own: the
// class holds a, b, c, hyphen and e, but not d. An escaped hyphen as the lower end forms no range
// either. Lowering "[A-Z]" before it is parsed gives a to z, which keeps "[" out, although it
// comes right after Z in ASCII.
TEST(NamePatternTest, ClassesAndRanges) {
  ExpectMatches({
      {"^[abc]+$", kSensitive, "cab", true},
      {"^[^abc]$", kSensitive, "d", true},
      {"^[^abc]$", kSensitive, "a", false},
      {"^[-a]+$", kSensitive, "-a-", true},
      {"^[a-c-e]+$", kSensitive, "ab-ce", true},
      {"^[a-c-e]+$", kSensitive, "d", false},
      {"^[\\]]$", kSensitive, "]", true},
      {"^[\\\\]$", kSensitive, "\\", true},
      {"^[\\-]$", kSensitive, "-", true},
      {"^[\\^]$", kSensitive, "^", true},
      {"^[a\\-z]+$", kSensitive, "a-z", true},
      {"^[a\\-z]+$", kSensitive, "m", false},
      {"^[!-\\]+$", kSensitive, "!AZ\\", true},  // the upper end is taken as written
      {"^[A-Z]+$", kInsensitive, "abc", true},
      {"^[A-Z]+$", kSensitive, "abc", false},
      {"^[a-z]+$", kInsensitive, "ABC", true},
      {"^[\\T]$", kInsensitive, "\t", true},
      {"^README$", kInsensitive, "readme", true},
      {"^readme$", kInsensitive, "ReadMe", true},
      {"/readme/", kInsensitive, "x/README/y", true},
      {"^[A-Z]$", kInsensitive, "[", false},
  });
}

// One byte is one item and no encoding is decoded, so "." takes a lone 0xff. Bytes compare as
// unsigned values: the range 0x80 to 0xff is ascending and leaves out a, which is 0x61.
TEST(NamePatternTest, HighBytesAreOrdinaryBytes) {
  ExpectMatches({
      {"\xe9t\xe9", kSensitive, "l'\xe9t\xe9", true},
      {"^.$", kSensitive, "\xff", true},
      {"^[a-z]$", kSensitive, "\xe9", false},
      {"^[^a-z]$", kSensitive, "\xe9", true},
      {"^\\w$", kSensitive, "\xe9", false},
      {"^[\x80-\xff]+$", kSensitive, "\x80\xe9\xff", true},
      {"^[\x80-\xff]$", kSensitive, "a", false},
      {"^\xc9$", kInsensitive, "\xe9", false},  // only A to Z fold
      {"^\xc9$", kInsensitive, "\xc9", true},
  });
}

TEST(NamePatternTest, TextsAndExpressionsEndAtTheFirstZeroByte) {
  NamePattern pattern;
  // The explicit length carries the zero byte into Compile; a view made from the bare literal
  // would already stop in front of it. What gets compiled is "ab".
  ASSERT_EQ(pattern.Compile(std::string_view("ab\0cd", 5)), PatternError::Success);
  EXPECT_EQ(MatchResult::Match, pattern.Matches("xaby"));
  ASSERT_EQ(pattern.Compile("^a.$"), PatternError::Success);
  // The name is cut to "a", so the dot has no byte to take, while the next expression finds its
  // end anchor right after the a.
  EXPECT_EQ(MatchResult::NoMatch, pattern.Matches(std::string_view("a\0b", 3)));
  ASSERT_EQ(pattern.Compile("^a$"), PatternError::Success);
  EXPECT_EQ(MatchResult::Match, pattern.Matches(std::string_view("a\0b", 3)));
}

// ---- Compilation failures -------------------------------------------------------------------

struct ErrorCase {
  std::string_view expression;
  bool caseSensitive;
  PatternError expected;
};

TEST(NamePatternTest, CompileReportsNumberedErrors) {
  const std::vector<ErrorCase> cases = {
      {"{a", kSensitive, PatternError::BraceExpected},
      {"{a)", kSensitive, PatternError::BraceExpected},
      {"{(a)", kSensitive, PatternError::BraceExpected},
      {"(a", kSensitive, PatternError::ParenExpected},
      {"(a}", kSensitive, PatternError::ParenExpected},
      {"(a]", kSensitive, PatternError::ParenExpected},
      {"({a}", kSensitive, PatternError::ParenExpected},
      {"[a", kSensitive, PatternError::BracketExpected},
      {"[", kSensitive, PatternError::BracketExpected},
      {"[^", kSensitive, PatternError::BracketExpected},
      {"[a-]", kSensitive, PatternError::BracketExpected},
      {"[a-", kSensitive, PatternError::BracketExpected},
      {"[\\]", kSensitive, PatternError::BracketExpected},
      {"[a\\", kSensitive, PatternError::BracketExpected},
      {"[]", kSensitive, PatternError::EmptyClass},
      {"[^]", kSensitive, PatternError::EmptyClass},
      {"[]a]", kSensitive, PatternError::EmptyClass},
      {"a\\0", kSensitive, PatternError::InvalidGroup},
      {"\\0", kSensitive, PatternError::InvalidGroup},
      {"{a}\\1", kSensitive, PatternError::InvalidGroup},
      {"{a}\\01", kSensitive, PatternError::InvalidGroup},
      {"{a\\1}", kSensitive, PatternError::InvalidGroup},
      {"\\0{a}", kSensitive, PatternError::InvalidGroup},
      {"{a}\\99999999999999999999", kSensitive, PatternError::InvalidGroup},
      {"[z-a]", kSensitive, PatternError::InvalidRange},
      {"[a-\\]", kSensitive, PatternError::InvalidRange},
      {"[Z-a]", kInsensitive, PatternError::InvalidRange},
      {"(a*)*", kSensitive, PatternError::EmptyRepeat},
      {"{b?}+", kSensitive, PatternError::EmptyRepeat},
      {"(a+?)*", kSensitive, PatternError::EmptyRepeat},
      {"(a*\\.)*", kSensitive, PatternError::EmptyRepeat},
      {"(a?"
       "?)+?",
       kSensitive, PatternError::EmptyRepeat},
      {"(!a)?*", kSensitive, PatternError::Success},  // (!a)? then a literal "*"
      {"((a|b*))*", kSensitive, PatternError::EmptyRepeat},
      {"a\\", kSensitive, PatternError::TrailingBackslash},
      {"\\", kSensitive, PatternError::TrailingBackslash},
      // Accepted: the emptiness rule marks these as never empty.
      {"(a+)*", kSensitive, PatternError::Success},
      {"(\\.)*", kSensitive, PatternError::Success},
      {"(a|\\.)*", kSensitive, PatternError::Success},
      {"()*", kSensitive, PatternError::Success},
      {"{}+", kSensitive, PatternError::Success},
      {"!a*", kSensitive, PatternError::Success},
      {"(a?)?", kSensitive, PatternError::Success},
      {"\\d*", kSensitive, PatternError::Success},
      {"(\\w)*", kSensitive, PatternError::Success},
      {"{a}\\0*", kSensitive, PatternError::Success},
      {"[Z-a]", kSensitive, PatternError::Success},
      {"[!-\\]", kSensitive, PatternError::Success},
      {"abc)(", kSensitive, PatternError::Success},
  };
  for (const ErrorCase& c : cases) {
    NamePattern pattern;
    EXPECT_EQ(pattern.Compile(c.expression, c.caseSensitive), c.expected) << "expression \"" << c.expression << "\"";
  }
}

// Compares with written-out numbers, since a comparison between enumerators would still pass after
// a renumbering. The differential tests rest on the same values: the reference parser reports
// plain integers.
TEST(NamePatternTest, ErrorNumbersAreFixed) {
  EXPECT_EQ(static_cast<int>(PatternError::Success), 0);
  EXPECT_EQ(static_cast<int>(PatternError::PatternOutOfMemory), 1);
  EXPECT_EQ(static_cast<int>(PatternError::BraceExpected), 2);
  EXPECT_EQ(static_cast<int>(PatternError::ParenExpected), 3);
  EXPECT_EQ(static_cast<int>(PatternError::BracketExpected), 4);
  EXPECT_EQ(static_cast<int>(PatternError::AbbreviationFailed), 5);
  EXPECT_EQ(static_cast<int>(PatternError::EmptyClass), 6);
  EXPECT_EQ(static_cast<int>(PatternError::InvalidGroup), 7);
  EXPECT_EQ(static_cast<int>(PatternError::InvalidRange), 8);
  EXPECT_EQ(static_cast<int>(PatternError::EmptyRepeat), 9);
  EXPECT_EQ(static_cast<int>(PatternError::InvalidInput), 10);
  EXPECT_EQ(static_cast<int>(PatternError::TrailingBackslash), 11);
}

TEST(NamePatternTest, NullExpressionIsInvalidInput) {
  NamePattern pattern;
  // The cast selects the pointer overload. That one tests for null before it makes a string_view,
  // whose constructor would otherwise read through the pointer to find the length.
  EXPECT_EQ(pattern.Compile(static_cast<const char*>(nullptr)), PatternError::InvalidInput);
  EXPECT_FALSE(pattern.IsCompiled());
}

TEST(NamePatternTest, FailedCompileDiscardsTheEarlierPattern) {
  NamePattern pattern;
  // Nothing has been compiled yet, and that counts as an ordinary "no match", not as a failure a
  // caller would have to report.
  EXPECT_EQ(MatchResult::NoMatch, pattern.Matches("anything"));
  ASSERT_EQ(pattern.Compile("a"), PatternError::Success);
  EXPECT_EQ(MatchResult::Match, pattern.Matches("a"));
  // Compile drops the old program before it parses the new expression, so after this error the
  // name "a", which matched a moment ago, no longer does.
  EXPECT_EQ(pattern.Compile("(a"), PatternError::ParenExpected);
  EXPECT_FALSE(pattern.IsCompiled());
  EXPECT_EQ(MatchResult::NoMatch, pattern.Matches("a"));
  // The same object changes to another expression and to the other case mode, so "B" matches and
  // the first pattern's "a" does not.
  ASSERT_EQ(pattern.Compile("^b$", kInsensitive), PatternError::Success);
  EXPECT_EQ(MatchResult::Match, pattern.Matches("B"));
  EXPECT_EQ(MatchResult::NoMatch, pattern.Matches("a"));
}

// ---- Hostile input ----------------------------------------------------------------------------

using hostile::Repeat;

// The depths here are meant to overflow the native stack of anything that recurses once per level.
// For the same reason these expressions are not given to the reference, whose parser and matcher
// both recurse.
TEST(NamePatternTest, DeepExpressionsNeedNoNativeStack) {
  constexpr std::size_t kDepth = 100'000;
  NamePattern pattern;
  ASSERT_EQ(pattern.Compile(Repeat("(", kDepth) + "a" + Repeat(")", kDepth)), PatternError::Success);
  EXPECT_EQ(MatchResult::Match, pattern.Matches("xa"));
  EXPECT_EQ(MatchResult::NoMatch, pattern.Matches("x"));

  // Each level of nested "+" retries every level inside it, so matching this is quadratic in
  // the depth; the depth is kept moderate for that reason alone.
  ASSERT_EQ(pattern.Compile(Repeat("(", 3000) + "a" + Repeat(")+", 3000)), PatternError::Success);
  EXPECT_EQ(MatchResult::Match, pattern.Matches("aaa"));
  EXPECT_EQ(MatchResult::NoMatch, pattern.Matches("b"));

  // Each further "!" reverses the answer. On "b" one negation of a holds, two fail, and so on, so
  // with 100,000 of them the whole holds just where an a stands.
  ASSERT_EQ(pattern.Compile(Repeat("!", kDepth) + "a"), PatternError::Success);  // an even count
  EXPECT_EQ(MatchResult::NoMatch, pattern.Matches("b"));

  // The b is the last of 100,001 choices, so both names get past all the a's before the answer is
  // known.
  ASSERT_EQ(pattern.Compile("^" + Repeat("a|", kDepth) + "b$"), PatternError::Success);
  EXPECT_EQ(MatchResult::Match, pattern.Matches("b"));
  EXPECT_EQ(MatchResult::NoMatch, pattern.Matches("c"));

  // Group 0 is the outermost one, since it opens first. All the groups record the same single a.
  ASSERT_EQ(pattern.Compile(Repeat("{", kDepth) + "a" + Repeat("}", kDepth) + "\\0"), PatternError::Success);
  EXPECT_EQ(MatchResult::Match, pattern.Matches("aa"));

  // One closer short: the missing parenthesis belongs to the outermost group and is noticed after
  // all the inner ones have closed.
  EXPECT_EQ(pattern.Compile(Repeat("(", kDepth) + "a" + Repeat(")", kDepth - 1)), PatternError::ParenExpected);
}

// The name is 1,000,000 bytes long, so "^(a|b)*$" needs a million passes and "(ab)+?$" half a
// million, each lazy pass added because the end is not reached yet. A matcher that used a native
// frame per pass would not survive this.
TEST(NamePatternTest, LongTextsNeedNoNativeStack) {
  const std::string text = Repeat("ab", 500'000);
  ExpectMatches({
      {"^(a|b)*$", kSensitive, text, true},
      {"^(.)*c", kSensitive, text, false},
      {"^(!c.)+$", kSensitive, text, true},
      {"(ab)+?$", kSensitive, text, true},
  });
}

// Nested repetitions would take exponential time on these without the remembered failures.
TEST(NamePatternTest, NestedRepetitionsFinish) {
  // A run of n a's can be divided among the passes of (a+)+ in 2^(n-1) ways, which for 1000 bytes
  // rules out trying them one by one. Several names end in "cb" or "bc", so the byte the
  // expression asks for is present but in the wrong place, and looking for it alone does not
  // settle the answer.
  const std::string as = Repeat("a", 1000);
  ExpectMatches({
      {"(a+)+b", kSensitive, as + "cb", false},
      {"(a+)+b", kSensitive, as + "b", true},
      {"^(a|aa)+$", kSensitive, as + "b", false},
      {"^((a+)|(a+a))+c", kSensitive, as + "bc", false},
      {"^(.+)+\\d$", kSensitive, as, false},
      {"^(!((a+)+b).)+$", kSensitive, as, true},
      {"^(!(a+)+b.)+$", kSensitive, as, false},  // "!" takes (a+) alone: (!(a+))+, then b
      {"^(a+)+{x}?\\0b", kSensitive, as + "cb", false},
      {"^{a+}+\\0$", kSensitive, Repeat("a", 60), true},
      {"^{a+}+\\0c", kSensitive, Repeat("a", 60) + "bc", false},
  });
}

// ---- Differential test against a reference built straight from the dialect's rules ------------

namespace reference {

// A deliberately plain tree and a recursive, continuation-passing matcher: slow, but each rule of
// the dialect is one visible branch.
struct Node {
  // Literal and Escaped match alike but are kept apart because the rule for empty repeats treats
  // them differently. An abbreviation also has its own kind: it matches like a group, but is
  // counted as not empty whatever it contains.
  enum class Kind {
    Literal,
    Escaped,
    Any,
    Class,
    Group,
    Capture,
    Negation,
    BackRef,
    Abbreviation,
    End,
    Sequence,
    Alternation,
    Star,
    Plus,
    Optional
  };
  // A default Node is an empty sequence, which matches the empty run anywhere. The parser relies
  // on this for a bare "!".
  Kind kind = Kind::Sequence;
  unsigned char byte = 0;
  std::bitset<256> members;
  // Number of the group that a Capture records into or a BackRef reads from, counted from 0; -1 in
  // other nodes.
  int group = -1;
  bool lazy = false;
  // Two children for an alternation, as many as there are items for a sequence, and one for a
  // group, capture, negation, abbreviation or quantifier. Single bytes, classes, back-references
  // and the end anchor have none.
  std::vector<Node> children;
};
using Kind = Node::Kind;

// The leading "^" is not part of the tree: it is stored as anchored, which limits the search to
// offset 0. When caseSensitive is false the tree was built from lowered text, so the name has to
// be lowered as well.
struct Compiled {
  Node root;
  bool anchored = false;
  bool caseSensitive = true;
};

// Cuts at the first zero byte as well as lowering. Without one, find returns npos and substr keeps
// the whole text. Bytes from 0x80 up are left as they are.
std::string Lower(std::string_view text) {
  std::string lowered(text.substr(0, text.find('\0')));
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Applies the dialect's own rule for refusing "*" and "+", which is not the same as whether the
// item can really match nothing. The start flag is false for the item under the quantifier and is
// passed down to the first item of each sequence; later items get true. So "(\\.)*" is accepted,
// while in "(a*\\.)*" the star gives true, the escaped dot in second place gives true, and the
// repeat is refused.
bool MayBeEmpty(const Node& node, bool start) {
  switch (node.kind) {
    case Kind::Literal:
    case Kind::Any:
    case Kind::Class:
    case Kind::BackRef:
    case Kind::Abbreviation:
    case Kind::End:
      return false;
    case Kind::Escaped:
      return start;
    case Kind::Group:
    case Kind::Capture:
    case Kind::Negation:
      // A negation consumes nothing, yet it takes the answer of its atom. "(!a)*" therefore
      // compiles, and it is the matcher that refuses the passes that do not advance.
      return MayBeEmpty(node.children[0], start);
    case Kind::Sequence: {
      // An empty group counts as empty only when it is not in first place, which is why "()*"
      // compiles.
      if (node.children.empty()) return start;
      bool all = true;
      for (std::size_t i = 0; i < node.children.size(); ++i)
        all = MayBeEmpty(node.children[i], i == 0 ? start : true) && all;
      return all;
    }
    case Kind::Alternation:
      return MayBeEmpty(node.children[0], start) || MayBeEmpty(node.children[1], start);
    case Kind::Star:
    case Kind::Optional:
      return true;
    case Kind::Plus:
      // A lazy plus counts as possibly empty whatever it repeats, so "(a+?)*" is refused where
      // "(a+)*" is accepted.
      return node.lazy || MayBeEmpty(node.children[0], start);
  }
  return false;
}

// Recursive descent over one text with a single read position. It expects the leading "^" to be
// gone and case already folded. The first error is kept, and the functions that return false have
// set it.
class Parser {
 public:
  Parser(std::string text, bool endAnchor) : text_(std::move(text)), endAnchor_(endAnchor) {}

  // Returns 0 or the error number. Text left over after a closer at this level is not looked at,
  // so "abc)(" parses as abc without an error.
  int ParseAll(Node& sequence) {
    ParseSequence(sequence);
    return error_;
  }

 private:
  // Dropped means a bar had nothing after it: no error, but the item must not enter the tree.
  // Failed means the error is set.
  enum class ItemResult { Item, Dropped, Failed };

  bool AtEnd() const { return pos_ >= text_.size(); }
  // Stops at any of the three closers, matching or not. ParseGroup then checks for its own, so
  // "(a}" ends the sequence at the brace and is reported as a missing parenthesis.
  bool AtSequenceEnd() const { return AtEnd() || text_[pos_] == '}' || text_[pos_] == ']' || text_[pos_] == ')'; }

  void ParseSequence(Node& sequence) {
    sequence.kind = Kind::Sequence;
    while (!AtSequenceEnd() && error_ == 0) {
      Node item;
      const ItemResult result = ParseItem(item);
      // A dropped item ends the sequence without being stored, so "xa|" keeps just the x. The
      // caller tells this from a failure by looking at error_.
      if (result != ItemResult::Item) break;
      sequence.children.push_back(std::move(item));
    }
  }

  // The quantifier is read before the bar, so "a*|b" is (a*)|b. The right side is parsed by a
  // recursive call, so "a|b|c" becomes a|(b|c).
  ItemResult ParseItem(Node& item) {
    if (!ParseAtom(item)) return ItemResult::Failed;
    if (!ParseQuantifier(item)) return ItemResult::Failed;
    if (AtEnd() || text_[pos_] != '|') return ItemResult::Item;
    ++pos_;
    if (AtSequenceEnd()) return ItemResult::Dropped;
    Node right;
    const ItemResult result = ParseItem(right);
    // Passing Dropped up discards the left side too, which is how one dangling bar empties the
    // whole chain "a|b|".
    if (result != ItemResult::Item) return result;
    Node alternation;
    alternation.kind = Kind::Alternation;
    alternation.children = {std::move(item), std::move(right)};
    item = std::move(alternation);
    return ItemResult::Item;
  }

  // Keeps the first error and returns false, so that a caller can report and leave in one
  // statement.
  bool Fail(int error) {
    if (error_ == 0) error_ = error;
    return false;
  }

  bool ParseQuantifier(Node& item) {
    if (AtEnd()) return true;
    const char q = text_[pos_];
    if (q != '*' && q != '+' && q != '?') return true;
    ++pos_;
    Node wrapped;
    // Must be read before the item is wrapped, and takes one "?" at most; a further one is left
    // for the next atom.
    wrapped.lazy = !AtEnd() && text_[pos_] == '?';
    if (wrapped.lazy) ++pos_;
    wrapped.kind = q == '*' ? Kind::Star : q == '+' ? Kind::Plus : Kind::Optional;
    // Applies to "*" and "+" alone. "?" makes a single attempt, so "(a?)?" is allowed.
    if (q != '?' && MayBeEmpty(item, false)) return Fail(9);
    wrapped.children.push_back(std::move(item));
    item = std::move(wrapped);
    return true;
  }

  bool ParseGroup(Node& atom, Kind kind, char closer, int error) {
    atom.kind = kind;
    // The number is taken at the opening brace, before the content is parsed. Nested groups are
    // thus numbered from the outside in, and "{a\\0}" may refer to the group it stands in.
    if (kind == Kind::Capture) atom.group = braces_++;
    ++pos_;
    Node content;
    ParseSequence(content);
    // An error inside the group goes first, or the unread rest would be reported as a missing
    // closer.
    if (error_ != 0) return false;
    if (AtEnd() || text_[pos_] != closer) return Fail(error);
    ++pos_;
    atom.children.push_back(std::move(content));
    return true;
  }

  // Expects a byte at the read position that is not a closer. ParseSequence and ParseItem check
  // this before they get here, and the branch for "!" checks it before calling itself.
  bool ParseAtom(Node& atom) {
    const char c = text_[pos_];
    if (c == '!') {
      ++pos_;
      atom.kind = Kind::Negation;
      Node inner;
      // A bare "!" negates a group holding an empty sequence. That matches everywhere, so the
      // negation holds nowhere.
      if (AtSequenceEnd()) {
        inner.kind = Kind::Group;
        inner.children.emplace_back();
      } else if (!ParseAtom(inner)) {
        return false;
      }
      atom.children.push_back(std::move(inner));
      return true;
    }
    if (c == '(') return ParseGroup(atom, Kind::Group, ')', 3);
    if (c == '{') return ParseGroup(atom, Kind::Capture, '}', 2);
    ++pos_;
    if (c == '.') {
      atom.kind = Kind::Any;
      return true;
    }
    if (c == '[') return ParseClass(atom);
    if (c == '\\') return ParseEscape(atom);
    // The read position is already past the byte, so AtEnd means that the dollar was the last one
    // of the expression. In "(b$)" a parenthesis follows and the dollar is an ordinary byte. Bytes
    // such as "*" or "|" that reach this line, where no item precedes them, are literals as well.
    atom.kind = (c == '$' && endAnchor_ && AtEnd()) ? Kind::End : Kind::Literal;
    atom.byte = static_cast<unsigned char>(c);
    return true;
  }

  bool ParseClass(Node& atom) {
    atom.kind = Kind::Class;
    bool negated = false;
    if (!AtEnd() && text_[pos_] == '^') {
      negated = true;
      ++pos_;
    }
    if (AtEnd()) return Fail(4);
    // A closing bracket in first place is an error, also after "^"; it is not taken as a member,
    // so "[]a]" fails here.
    if (text_[pos_] == ']') return Fail(6);
    while (true) {
      if (AtEnd()) return Fail(4);
      if (text_[pos_] == ']') break;
      unsigned char low = static_cast<unsigned char>(text_[pos_++]);
      // An escape is decoded for the lower end alone. The upper end is taken as it stands, so
      // "[!-\\]" runs up to the backslash and the bracket after it closes the class.
      if (low == '\\') {
        if (AtEnd()) return Fail(4);
        low = static_cast<unsigned char>(text_[pos_++]);
        if (low == 't') low = '\t';
      }
      if (AtEnd() || text_[pos_] != '-') {
        atom.members.set(low);
        continue;
      }
      ++pos_;
      if (AtEnd() || text_[pos_] == ']') return Fail(4);
      const unsigned char high = static_cast<unsigned char>(text_[pos_++]);
      if (high < low) return Fail(8);
      // The counter is an int because an unsigned char could not pass 255, and a range ending at
      // 0xff would not finish.
      for (int v = low; v <= high; ++v) atom.members.set(static_cast<std::size_t>(v));
    }
    ++pos_;
    // Flipped after the whole class has been read, so a negated class also takes in the bytes from
    // 0x80 up.
    if (negated) atom.members.flip();
    return true;
  }

  bool ParseEscape(Node& atom) {
    if (AtEnd()) return Fail(11);
    const char c = text_[pos_];
    if (c >= '0' && c <= '9') {
      long long number = 0;
      while (!AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') {
        // Capping the number keeps a long run of digits from overflowing. Twenty nines end up as
        // 1,000,000,000, more than the groups opened in these tests, so the check below reports an
        // invalid group.
        number = std::min(number * 10 + (text_[pos_] - '0'), 1'000'000'000LL);
        ++pos_;
      }
      // Compares with the groups opened so far, not with the final count, so a reference to a
      // later group fails.
      if (number >= braces_) return Fail(7);
      atom.kind = Kind::BackRef;
      atom.group = static_cast<int>(number);
      return true;
    }
    ++pos_;
    const std::string definition = Definition(c);
    if (!definition.empty()) {
      atom.kind = Kind::Abbreviation;
      Node content;
      // The definition gets a parser of its own with the end anchor switched off. None of the
      // definitions contains a brace, so the numbering of the expression's groups is unaffected.
      if (Parser(definition, false).ParseAll(content) != 0) return Fail(5);
      atom.children.push_back(std::move(content));
      return true;
    }
    atom.kind = Kind::Escaped;
    atom.byte = static_cast<unsigned char>(c);
    return true;
  }

  // Text that each letter stands for, written in the dialect itself. An empty result means the
  // letter is no abbreviation, and the caller then treats it as an escaped byte.
  static std::string Definition(char letter) {
    switch (letter) {
      case 'a':
        return "([a-zA-Z0-9])";
      case 'b':
        return "([ \\t])";
      case 'c':
        return "([a-zA-Z])";
      case 'd':
        return "([0-9])";
      case 'h':
        return "([0-9a-fA-F])";
      case 'n':
        return "((\r)|(\r?\n))";
      case 'q':
        return "((\"[^\"]*\")|('[^']*'))";
      case 'w':
        return "([a-zA-Z]+)";
      case 'z':
        return "([0-9]+)";
      default:
        return "";
    }
  }

  std::string text_;
  bool endAnchor_;
  std::size_t pos_ = 0;
  int braces_ = 0;
  int error_ = 0;
};

// The order matters: cut at the zero byte, lower, then take off one leading "^". Only that one
// goes, so in "^^" the second is a literal. The result uses the numbers of PatternError.
int Compile(std::string_view expression, bool caseSensitive, Compiled& compiled) {
  std::string text(expression.substr(0, expression.find('\0')));
  if (!caseSensitive) text = Lower(text);
  compiled.caseSensitive = caseSensitive;
  compiled.anchored = !text.empty() && text[0] == '^';
  if (compiled.anchored) text.erase(0, 1);
  return Parser(text, true).ParseAll(compiled.root);
}

using Captures = std::vector<std::optional<std::pair<std::size_t, std::size_t>>>;
using Continuation = std::function<bool(std::size_t, const Captures&)>;

// Holds a reference to the name, so the string must outlive the matcher.
class Matcher {
 public:
  explicit Matcher(const std::string& text) : text_(text) {}

  // Each node calls next with the offset it reached and the captures so far. A false answer from
  // next sends it on to its next choice, which is how backtracking happens. Captures are passed as
  // const and copied when one is recorded, so leaving a path undoes what it recorded.
  bool Match(const Node& node, std::size_t pos, const Captures& caps, const Continuation& next) const {
    switch (node.kind) {
      case Kind::Literal:
      case Kind::Escaped:
        return pos < text_.size() && static_cast<unsigned char>(text_[pos]) == node.byte && next(pos + 1, caps);
      case Kind::Any:
        return pos < text_.size() && next(pos + 1, caps);
      case Kind::Class:
        return pos < text_.size() && node.members.test(static_cast<unsigned char>(text_[pos])) && next(pos + 1, caps);
      case Kind::End:
        return pos == text_.size() && next(pos, caps);
      case Kind::Group:
      case Kind::Abbreviation:
        return Match(node.children[0], pos, caps, next);
      case Kind::Capture:
        return Match(node.children[0], pos, caps, [&](std::size_t end, const Captures& inner) {
          Captures recorded = inner;
          recorded[static_cast<std::size_t>(node.group)] = std::make_pair(pos, end);
          return next(end, recorded);
        });
      case Kind::Negation: {
        // The callback accepts at once, because it matters only whether the atom can match here.
        // Afterwards next gets the old offset and the old captures, so nothing recorded during the
        // test remains.
        const bool atomMatches = Match(node.children[0], pos, caps, [](std::size_t, const Captures&) { return true; });
        return !atomMatches && next(pos, caps);
      }
      case Kind::BackRef: {
        const auto& recorded = caps[static_cast<std::size_t>(node.group)];
        // A group that has not been recorded matches the empty run, not nothing at all.
        if (!recorded) return next(pos, caps);
        const std::string_view run =
            std::string_view(text_).substr(recorded->first, recorded->second - recorded->first);
        return std::string_view(text_).substr(pos).starts_with(run) && next(pos + run.size(), caps);
      }
      case Kind::Sequence:
        return MatchSequence(node, 0, pos, caps, next);
      case Kind::Alternation:
        return Match(node.children[0], pos, caps, next) || Match(node.children[1], pos, caps, next);
      case Kind::Optional: {
        const auto withItem = [&] { return Match(node.children[0], pos, caps, next); };
        return node.lazy ? (next(pos, caps) || withItem()) : (withItem() || next(pos, caps));
      }
      case Kind::Star:
        return Repeat(node, pos, caps, next);
      case Kind::Plus:
        // The required first pass is outside Repeat, so it may consume nothing: "^(!a)+b" matches
        // "b" with one empty pass and then the b.
        return Match(node.children[0], pos, caps,
                     [&](std::size_t after, const Captures& inner) { return Repeat(node, after, inner, next); });
    }
    return false;
  }

 private:
  bool MatchSequence(const Node& sequence, std::size_t index, std::size_t pos, const Captures& caps,
                     const Continuation& next) const {
    // Past the last item the rest of the match takes over, so an empty sequence succeeds without
    // consuming.
    if (index == sequence.children.size()) return next(pos, caps);
    return Match(sequence.children[index], pos, caps, [&](std::size_t after, const Captures& inner) {
      return MatchSequence(sequence, index + 1, after, inner, next);
    });
  }

  // Zero or more further iterations; one that consumes nothing counts as failed.
  bool Repeat(const Node& loop, std::size_t pos, const Captures& caps, const Continuation& next) const {
    const auto iterate = [&] {
      return Match(loop.children[0], pos, caps, [&](std::size_t after, const Captures& inner) {
        // Since each accepted pass moves forward, the recursion ends after at most as many passes
        // as bytes are left. The test comes before Repeat, so the captures of a refused pass go no
        // further.
        return after != pos && Repeat(loop, after, inner, next);
      });
    };
    return loop.lazy ? (next(pos, caps) || iterate()) : (iterate() || next(pos, caps));
  }

  const std::string& text_;
};

// The groups argument sizes the capture list and must be larger than the highest group number in
// the tree, since captures are stored by index.
bool Matches(const Compiled& compiled, std::string_view input, int groups) {
  std::string text(input.substr(0, input.find('\0')));
  if (!compiled.caseSensitive) text = Lower(text);
  const Matcher matcher(text);
  // The empty name is singled out because its size minus 1 would wrap round to a huge number.
  // "abc" gives the starts 0, 1 and 2; an anchored expression gives 0 alone.
  const std::size_t lastStart = compiled.anchored || text.empty() ? 0 : text.size() - 1;
  for (std::size_t start = 0; start <= lastStart; ++start) {
    // Each start begins without captures, so one attempt leaves nothing for the next.
    const Captures none(static_cast<std::size_t>(groups));
    if (matcher.Match(compiled.root, start, none, [](std::size_t, const Captures&) { return true; })) return true;
  }
  return false;
}

}  // namespace reference

// Entries that stand twice are drawn twice as often. Some, such as "[b-]" and a lone backslash,
// are there to provoke compile errors.
const std::vector<std::string_view> kTokens = {
    "a", "a", "b", "b",  "c",  "A", ".", "[ab]", "[^a]", "[a-c]", "[b-]", "(",   "(", ")", "{",   "{",  "}", "|", "|",
    "*", "+", "?", "??", "*?", "!", "!", "\\0",  "\\1",  "\\d",   "\\w",  "\\a", "^", "$", "\\.", "\\", "-", "]", "x",
};

// Strings together 0 to 9 tokens without regard to syntax, which mainly tests that both parsers
// report the same error number. The standard leaves open how uniform_int_distribution uses the
// generator, so the same seed may give other expressions with another standard library.
std::string TokenSoup(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> count(0, 9);
  std::uniform_int_distribution<std::size_t> pick(0, kTokens.size() - 1);
  std::string expression;
  for (std::size_t n = count(random); n > 0; --n) expression += kTokens[pick(random)];
  return expression;
}

// Mostly well-formed expressions, so that matching rather than parsing gets compared.
class ExpressionGenerator {
 public:
  // Keeps a reference, so its draws advance the caller's generator and the next expression
  // differs.
  explicit ExpressionGenerator(std::mt19937& random) : random_(random) {}

  std::string Expression() {
    std::string expression = Chance(4) ? "^" : "";
    expression += Sequence(0);
    if (Chance(4)) expression += "$";
    return expression;
  }

 private:
  bool Chance(unsigned oneIn) { return random_() % oneIn == 0; }

  // The list must not be empty, because its size is the divisor.
  std::string Pick(std::initializer_list<std::string_view> choices) {
    const auto index = random_() % choices.size();
    return std::string(*(choices.begin() + index));
  }

  // Up to four items at the top level and three inside groups, each with a chance of one or more
  // alternatives after it.
  std::string Sequence(int depth) {
    std::string sequence;
    for (unsigned n = random_() % (depth == 0 ? 5 : 4); n > 0; --n) {
      sequence += Item(depth);
      while (Chance(4)) sequence += "|" + Item(depth);
      // Nothing may follow the bar if it is to dangle, so the sequence ends here. Inside a group
      // the closer comes next; at the top level a "$" may still be added and then becomes the
      // right-hand item.
      if (Chance(20)) return sequence + "|";  // dangling bar
    }
    return sequence;
  }

  // Three of the nine suffixes are empty, so about a third of the items have no quantifier.
  std::string Item(int depth) { return Atom(depth) + Pick({"", "", "", "*", "+", "?", "*?", "+?", "??"}); }

  std::string Atom(int depth) {
    // From depth 3 on, the draw leaves out the cases for negation, groups and captures, which call
    // back into the generator. This is what ends the recursion.
    const unsigned kind = random_() % (depth >= 3 ? 8 : 12);
    switch (kind) {
      case 0:
      case 1:
      case 2:
        return Pick({"a", "b", "c", "A", "-", "x"});
      case 3:
        return ".";
      case 4:
        return Pick({"[ab]", "[^a]", "[a-c]", "[A-B]", "[-b]", "[\\t.]"});
      case 5:
        return Pick({"\\d", "\\w", "\\a", "\\z", "\\c"});
      case 6:
        return Pick({"\\.", "\\t", "\\!", "\\a"});
      case 7:
        // Refers to groups opened so far, so the reference compiles; before the first group it
        // falls back to a plain a.
        return groups_ > 0 ? "\\" + std::to_string(random_() % groups_) : "a";
      case 8:
        return "!" + Atom(depth + 1);
      case 9:
        return "(" + Sequence(depth + 1) + ")";
      default: {
        // Counted before the content is generated, so that the content may refer to its own group.
        ++groups_;
        return "{" + Sequence(depth + 1) + "}";
      }
    }
  }

  std::mt19937& random_;
  unsigned groups_ = 0;
};

// A third of the expressions are token soup, and the rest come from the generator.
std::string RandomExpression(std::mt19937& random) {
  if (random() % 3 == 0) return TokenSoup(random);
  return ExpressionGenerator(random).Expression();
}

// Names have 0 to 7 bytes, few enough for the reference to try every path. There is no x among the
// bytes, so an x in an expression cannot be found and exercises the failing paths.
std::string RandomText(std::mt19937& random) {
  static constexpr std::string_view kBytes = "aabbc1.A-";
  std::uniform_int_distribution<std::size_t> length(0, 7);
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  std::string text;
  for (std::size_t n = length(random); n > 0; --n) text += kBytes[pick(random)];
  return text;
}

// Counts each "{" byte, including one that is escaped or in a class. The result may be too high
// but not too low, which is enough for sizing the captures.
int CountGroups(std::string_view expression) {
  int groups = 0;
  for (char c : expression) groups += c == '{';
  return groups;
}

// Expressions made of bytes and forward choices are answered by looking for their few texts, for
// either engine: every path must meet the same anchors, and an unanchored end anchor after an
// empty text still meets only an empty name. Loops and too many paths go to the matchers.
TEST(NamePatternTest, ChoicesBetweenTextsAgreeWithReference) {
  // In "((a)|(b$))", "(a$)|b" and "a$b" the dollar is not the last byte and so stands for itself,
  // unlike in the entries that end with it. The five optional letters in a row allow 32 paths.
  const std::vector<std::string> expressions = {
      "\\.((txt)|(log)|(jpg))$",
      "(report)|(setup)|(Driver)",
      "^((ab)|(c))$",
      "^((ab)|(c))",
      "((ab)|(c))$",
      "x((a)|(b))y",
      "((a)|())$",
      "((a)|())",
      "^((a)|())$",
      "a?b?$",
      "^a?$",
      "^b??",
      "((a)|(b$))",
      "(a$)|b",
      "((ab)|(ba))((c)|(bb))",
      "a$b",
      "(ab)*c",
      "(a?)(b?)(c?)(a?)(b?)",
      "-?.?",
      "((A)|(b))((c)|(-))$",
  };
  const std::vector<std::string> texts = {"",      "a",     "b",      "ab",     "ba",     "c",   "abc",
                                          "x.TXT", "r.log", "report", "Driver", "driver", "xay", "xby",
                                          "xy",    "abbb",  "babb",   "aab",    "bc-",    "Ac",  "a-"};
  for (const std::string& expression : expressions) {
    for (const bool caseSensitive : {true, false}) {
      reference::Compiled expected;
      ASSERT_EQ(reference::Compile(expression, caseSensitive, expected), 0) << expression;
      for (const MatchEngine engine : {MatchEngine::Automatic, MatchEngine::Backtracking}) {
        NamePattern pattern(MemoTuning{}, engine);
        ASSERT_EQ(pattern.Compile(expression, caseSensitive), PatternError::Success) << expression;
        for (const std::string& text : texts) {
          EXPECT_EQ(pattern.Matches(text), Answer(reference::Matches(expected, text, CountGroups(expression))))
              << "expression \"" << expression << "\" " << (caseSensitive ? "sensitive" : "insensitive") << " text \""
              << text << "\"";
        }
      }
    }
  }
}

// Compares every generated case, and counts those the thread matcher answered.
void RunDifferential(MemoTuning memoTuning, MatchEngine engine, std::uint32_t seed) {
  std::mt19937 random(seed);
  int compared = 0;
  int threaded = 0;
  for (int round = 0; round < 12'000; ++round) {
    const std::string expression = RandomExpression(random);
    const bool caseSensitive = random() % 4 != 0;
    reference::Compiled expected;
    const int expectedError = reference::Compile(expression, caseSensitive, expected);
    NamePattern pattern(memoTuning, engine);
    const PatternError error = pattern.Compile(expression, caseSensitive);
    // Runs before the check for success, so both sides must fail with the same number and not
    // merely both fail.
    ASSERT_EQ(static_cast<int>(error), expectedError) << "expression \"" << expression << "\"";
    if (error != PatternError::Success) continue;
    // One pattern object answers all 12 names, so state carried over between calls would show up
    // as a wrong answer as well.
    for (int t = 0; t < 12; ++t) {
      const std::string text = RandomText(random);
      const bool want = reference::Matches(expected, text, CountGroups(expression));
      ASSERT_EQ(pattern.Matches(text), Answer(want))
          << "expression \"" << expression << "\" " << (caseSensitive ? "sensitive" : "insensitive") << " text \""
          << text << "\" " << (pattern.RunsAsThreads() ? "threads" : "backtracking");
      ++compared;
      // Goes by RunsAsThreads, which is a property of the expression. In Automatic mode it
      // includes names that a shortcut or the backtracking trial settled first.
      threaded += pattern.RunsAsThreads() ? 1 : 0;
    }
  }
  // 12,000 rounds of 12 names allow 144,000 comparisons at most. Passing 80,000 takes at least
  // 6,667 expressions that compile, which guards against a generator that yields mostly errors.
  EXPECT_GT(compared, 80'000);  // most generated expressions compile
  if (engine == MatchEngine::Backtracking) {
    EXPECT_EQ(threaded, 0);
  } else {
    EXPECT_GT(threaded, compared / 2);  // the dispatcher sends most to the thread matcher
    EXPECT_LT(threaded, compared);      // and back-references to the backtracker
  }
}

// The second run sets both memo limits to 0, so failed states are remembered from the start; names
// this short would hardly reach the default threshold.
TEST(NamePatternDifferentialTest, DispatcherAgreesWithReference) {
  RunDifferential(MemoTuning{}, MatchEngine::Automatic, 4711);
  RunDifferential(kRememberFromStart, MatchEngine::Automatic, 815);
}

// Uses the same seed as the first dispatcher run and the backtracking run below, so all three see
// the same cases, and a mismatch in just one points to its matcher. Expressions that cannot run as
// threads still go to the backtracker.
TEST(NamePatternDifferentialTest, ThreadMatcherAgreesWithReference) {
  RunDifferential(MemoTuning{}, MatchEngine::Threads, 4711);
}

TEST(NamePatternDifferentialTest, BacktrackerAgreesWithReference) {
  RunDifferential(MemoTuning{}, MatchEngine::Backtracking, 4711);
}

// Repeats the cases of the second dispatcher run with backtracking alone, so remembered failures
// are tested on expressions that the dispatcher may hand to the thread matcher.
TEST(NamePatternDifferentialTest, BacktrackerAgreesWithReferenceWhileRememberingFailures) {
  RunDifferential(kRememberFromStart, MatchEngine::Backtracking, 815);
}

}  // namespace
}  // namespace calvix::pattern
