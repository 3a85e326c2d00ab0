/*
 * Runs the three decoders over hand-made bytes, including data without a terminating zero, empty
 * data and surplus bytes. The text cases pass through one helper that turns a string into bytes,
 * and their views are compared while those bytes still exist.
 */
#include "registry/RegistryData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calvix::registry {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(RegistryDataTest, StringTextEndsAtFirstZeroOrAtTheEnd) {
  // Data with zeros inside is built with an explicit length, since conversion from a bare literal
  // stops at the first zero.
  const struct {
    std::string data;
    std::string text;
  } cases[] = {
      {std::string("abc\0", 4), "abc"},
      {"abc", "abc"},  // stored without its terminating zero
      {std::string("ab\0cd\0", 6), "ab"},
      {std::string("\0", 1), ""},
      {"", ""},
      // Every byte of a double-byte code page is kept (Shift-JIS for two kanji).
      {std::string("\x93\xfa\x96\x7b\0", 5), "\x93\xfa\x96\x7b"},
  };
  for (const auto& c : cases) {
    // A named local, so that the bytes outlive the view returned into them.
    const Bytes data = Of(c.data);
    EXPECT_EQ(StringValueText(data), c.text);
  }
}

TEST(RegistryDataTest, MultiStringListsEntriesUpToTheFirstEmptyOne) {
  // In the case with two zeros after "a", the second entry is empty, so the list ends before "b".
  const struct {
    std::string data;
    std::vector<std::string> entries;
  } cases[] = {
      {std::string("a\0b\0\0", 5), {"a", "b"}},
      {std::string("a\0b\0", 4), {"a", "b"}},
      {std::string("a\0b", 3), {"a", "b"}},
      {std::string("a\0\0b\0\0", 6), {"a"}},
      {std::string("\0\0", 2), {}},
      {"", {}},
      {std::string("one\0\x93\xfa\x96\x7b\0\0", 10), {"one", "\x93\xfa\x96\x7b"}},
  };
  for (const auto& c : cases) {
    const Bytes data = Of(c.data);
    const std::vector<std::string_view> entries = MultiStringEntries(data);
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.end()), c.entries);
  }
}

TEST(RegistryDataTest, NumberIsLittleEndianAndNeverReadsPastItsData) {
  EXPECT_EQ(NumberValue(Bytes{0x78, 0x56, 0x34, 0x12}), 0x12345678u);
  EXPECT_EQ(NumberValue(Bytes{0xFF, 0xFF, 0xFF, 0xFF}), 0xFFFFFFFFu);
  // The fifth byte lies beyond the 32-bit number and is ignored.
  EXPECT_EQ(NumberValue(Bytes{0x05, 0x00, 0x00, 0x00, 0x99}), 5u);
  EXPECT_EQ(NumberValue(Bytes{0x34, 0x12}), 0x1234u);
  EXPECT_EQ(NumberValue(Bytes{}), 0u);
}

}  // namespace
}  // namespace calvix::registry
