/*
 * Checks the file-fact texts and the special-folder table against fixed expected values. The text
 * tests run small tables of inputs, chosen mostly at the edges of each format. The folder tests
 * walk the whole table through SpecialFolderCount and SpecialFolderAt, then look names up with
 * FindSpecialFolder, so a change to the table has to agree with the limit in FileLimits.h and the
 * count given here.
 */
#include "files/FileFacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "files/FileLimits.h"
#include "files/FolderTable.h"

namespace calvix::files {
namespace {

TEST(AttributeWords, NamesKnownBitsInFixedOrderEndingInASpace) {
  // The last case, 0x7FB7, sets every bit that has a word and so fixes the complete order.
  const struct {
    std::uint32_t attributes;
    const char* words;
  } cases[] = {
      {0x0, "no attributes"},
      {0x8, "no attributes"},  // the volume-label bit has no word
      {0x10, "directory "},
      {0x2 | 0x1, "hidden,read only "},  // hidden is named before read only although its bit is higher
      {0x20 | 0x2, "archive,hidden "},
      {0x100 | 0x20, "archive,temporary "},
      {0x7FB7,
       "archive,compressed,directory,encrypted,hidden,normal,not content indexed,offline,"
       "read only,reparse point,sparce file,system,temporary "},
  };
  for (const auto& c : cases) EXPECT_EQ(AttributeWords(c.attributes), c.words) << std::hex << c.attributes;
}

TEST(FileFactsText, DatesAndVersionsHaveTheirFixedShapes) {
  EXPECT_EQ(FileDateText(2006, 12, 6), "2006-12-06");
  EXPECT_EQ(FileDateText(987, 1, 31), "0987-01-31");
  EXPECT_EQ(FileVersionSubBlock(0x0409, 0x04b0), "\\StringFileInfo\\040904b0\\FileVersion");
  // A language with its top bit set shows that the shift does not spill into further digits.
  EXPECT_EQ(FileVersionSubBlock(0xFFFF, 0x0001), "\\StringFileInfo\\ffff0001\\FileVersion");
  EXPECT_EQ(FixedVersionText(0x00060000, 0x00000001), "6,0,0,1");
  // The four parts differ from their neighbours, so swapped halves or a lost upper half would
  // show.
  EXPECT_EQ(FixedVersionText(0xFFFF0002, 0x0003FFFF), "65535,2,3,65535");
}

TEST(TextFileContent, StopsAtTheFirstZeroAndDropsTheLastByteOfAFullBuffer) {
  using namespace std::string_literals;
  // The inputs are std::string with the s suffix because a plain literal would end at its first
  // zero byte.
  const struct {
    std::string read;
    std::size_t buffer;
    std::string content;
  } cases[] = {
      {"", 8, ""},
      {"abc", 8, "abc"},
      {"abcdefgh", 8, "abcdefg"},  // full buffer: the last byte goes
      {"ab\0cd"s, 8, "ab"},
      {"\0abc"s, 8, ""},
      {"\xff\xfe"
       "a\0b"s,
       8,
       "\xff\xfe"
       "a"},  // a UTF-16 file is not decoded
  };
  for (const auto& c : cases) EXPECT_EQ(TextFileContent(c.read, c.buffer), c.content) << c.read;
}

// GetSpecialFolder refuses longer names unread: none of the table may be longer.
TEST(SpecialFolders, TheLongestNameIsTheLimitOfTheName) {
  std::size_t longest = 0;
  for (std::size_t i = 0; i < SpecialFolderCount(); ++i) longest = std::max(longest, SpecialFolderAt(i).name.size());
  // Equality also catches a limit left too high after the longest name is shortened or removed.
  EXPECT_EQ(longest, kSpecialFolderNameMaxBytes);
}

TEST(SpecialFolders, HoldsTheFortySevenNamesFoundInAnyCase) {
  EXPECT_EQ(SpecialFolderCount(), 47u);
  for (std::size_t i = 0; i < SpecialFolderCount(); ++i) {
    const SpecialFolder& folder = SpecialFolderAt(i);
    std::string lower(folder.name);
    // Lowers A to Z by hand, so the test does not depend on the locale.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Comparing addresses rather than names also fails if two entries share a name, since one
    // lookup can return only one of them.
    EXPECT_EQ(FindSpecialFolder(folder.name), &folder) << folder.name;
    EXPECT_EQ(FindSpecialFolder(lower), &folder) << lower;
  }
  const struct {
    const char* name;
    FolderSource source;
    int shellFolder;
  } cases[] = {
      {"Windows", FolderSource::WindowsDirectory, 0},
      {"temp", FolderSource::TempPath, 0},
      {"desktop", FolderSource::Shell, 0x10},
      {"Program_Files", FolderSource::ProgramFiles, 0x26},
      {"PROGRAM_FILES_COMMON", FolderSource::ProgramFilesCommon, 0x2B},
      {"SystemX86", FolderSource::SystemWow64Directory, 0},
      {"fonts", FolderSource::Shell, 0x14},
  };
  for (const auto& c : cases) {
    const SpecialFolder* folder = FindSpecialFolder(c.name);
    // Stops the test here on a missing name, as the next lines dereference the pointer.
    ASSERT_NE(folder, nullptr) << c.name;
    EXPECT_EQ(folder->source, c.source) << c.name;
    EXPECT_EQ(folder->shellFolder, c.shellFolder) << c.name;
  }
  // Near misses, such as one letter short, one too many or a trailing space, show that the whole
  // name must match and not just its beginning.
  for (const char* unknown : {"FOO", "", "WINDOWS ", "WINDOW", "TEMP\\", "windowsx"})
    EXPECT_EQ(FindSpecialFolder(unknown), nullptr) << unknown;
}

}  // namespace
}  // namespace calvix::files
