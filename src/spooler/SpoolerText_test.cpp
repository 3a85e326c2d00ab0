/*
 * Checks the two text helpers: the version word as decimal text, and the joining of NUL-separated
 * names, with its cut at the byte limit and its stop at the end of the data.
 */
#include "spooler/SpoolerText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

namespace calvix::spooler {
namespace {

TEST(DriverVersionText, HighByteDotLowByte) {
  struct Case {
    std::uint16_t word;
    const char* text;
  };
  // Each byte is printed in decimal: 0x0A0F splits into 0x0A and 0x0F, giving "10.15".
  for (const Case& c :
       {Case{0x0301, "3.1"}, Case{0x0A0F, "10.15"}, Case{0x0400, "4.0"}, Case{0, "0.0"}, Case{0xFFFF, "255.255"}}) {
    EXPECT_EQ(DriverVersionText(c.word), c.text) << c.word;
  }
}

std::string Join(const std::string& list) { return JoinDependentFiles(list.data(), list.size()); }

TEST(JoinDependentFiles, JoinsNamesWithSemicolons) {
  struct Case {
    std::string list;
    const char* joined;
  };
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs, which a plain literal converted to a string would end
  // at.
  for (const Case& c : {Case{"\0\0"s, ""}, Case{"one.dll\0\0"s, "one.dll"},
                        Case{"a.dll\0b.ppd\0c.hlp\0\0"s, "a.dll;b.ppd;c.hlp"}, Case{"a\0b\0\0ignored\0\0"s, "a;b"}}) {
    EXPECT_EQ(Join(c.list), c.joined) << c.joined;
  }
  EXPECT_EQ(JoinDependentFiles(nullptr, 100), "");
}

TEST(JoinDependentFiles, CutsALongListAfterItsFirst4095Bytes) {
  // The list has 5002 bytes. Each byte read yields one character, the NUL at index 100 becoming
  // ";", so the cut text has exactly 4095.
  std::string list(5000, 'x');
  list[100] = '\0';
  list += std::string(2, '\0');
  const std::string joined = Join(list);
  ASSERT_EQ(joined.size(), kDependentFilesLimit);
  EXPECT_EQ(joined[100], ';');
  EXPECT_EQ(joined.substr(0, 100), std::string(100, 'x'));
}

TEST(JoinDependentFiles, NeverReadsPastTheRecordData) {
  // The list lacks its final empty name: the reading stops at the end of the data, which
  // the sanitizers would report if it went further.
  const char data[] = {'a', '.', 'd', 'l', 'l', '\0', 'b', '.', 'd', 'l', 'l'};
  // The heap copy is exactly 11 bytes, so reading even one byte further leaves the allocation.
  auto copy = std::make_unique<char[]>(sizeof data);
  std::copy(std::begin(data), std::end(data), copy.get());
  EXPECT_EQ(JoinDependentFiles(copy.get(), sizeof data), "a.dll;b.dll");
  // At index 1 the next index, 2, equals the available size, so reading stops without a trailing
  // ";".
  const char endsOnNul[] = {'a', '\0'};
  auto second = std::make_unique<char[]>(sizeof endsOnNul);
  std::copy(std::begin(endsOnNul), std::end(endsOnNul), second.get());
  EXPECT_EQ(JoinDependentFiles(second.get(), sizeof endsOnNul), "a");
}

}  // namespace
}  // namespace calvix::spooler
