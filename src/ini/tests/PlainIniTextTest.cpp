// The one-pass reading of plain INI text against the profile functions themselves: on generated
// files, wherever the reading takes a file, it must list the same sections with the same lines
// as the section listing and one section read per name.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ini/PlainIniText.h"
#include "ini/ProfileBuffers.h"

namespace calvix::ini {
namespace {

// Lines of every kind the reading must tell apart. Half the files are drawn from plain lines
// (names made distinct by a number) with at times one line of another kind, the others mix in
// every kind.
std::string GeneratedText(std::mt19937& random) {
  static const char* const names[] = {"a", "A",   "b",       "Key", "my key", "x]y", "k;1",
                                      "1", "a b", "caf\xe9", " a",  "a ",     ";k"};
  static const char* const plainNames[] = {"a", "B", "Key", "my key", "k;1", "x]", "1"};
  static const char* const values[] = {"", "1", "a=b", " v", "v ", "\"q\"", "'s'", "x\ty", "a;b", "caf\xe9", "[v]"};
  static const char* const plainValues[] = {"", "1", "a=b", "a;b", "[v]", "x \"q\" y", "C:\\x", "it's"};
  static const char* const odd[] = {"; note", ";k=v", "bare", "", "  ", "k = v", "\x1a", "[a] x", "[]", "=v", " [b]"};
  static const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", ""};
  const auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
  const bool plain = random() % 2 == 0;
  std::string text;
  const int lines = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < lines; ++i) {
    const unsigned kind = random() % 10;
    if (plain && i == 0)
      text.append("[").append(pick(plainNames)).append("]");
    else if (plain && kind < 3)
      text.append("[").append(pick(plainNames)).append(std::to_string(i)).append("]");
    else if (plain && kind < 9)
      text.append(pick(plainNames)).append(std::to_string(i)).append("=").append(pick(plainValues));
    else if (plain)
      text.append(random() % 2 == 0 ? "" : pick(odd));  // at times one line of another kind
    else if (kind < 3)
      text.append("[").append(pick(names)).append("]");
    else if (kind < 9)
      text.append(pick(names)).append("=").append(pick(values));
    else
      text += pick(odd);
    text += plain ? (random() % 4 == 0 ? "\n" : "\r\n") : (random() % 8 == 0 ? pick(ends) : "\r\n");
  }
  return text;
}

std::string NewPath(int index) {
  char folder[MAX_PATH];
  ::GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "calvix-plain-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(index) +
         ".ini";
}

// The file as the export reads it through the profile functions.
std::vector<IniSectionLines> ProfileReading(const std::string& path, size_t size) {
  std::vector<IniSectionLines> sections;
  const auto names = ReadGrowingProfileList(
      [&](char* buffer, size_t bufferSize) -> size_t {
        return ::GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, static_cast<DWORD>(bufferSize),
                                          path.c_str());
      },
      size);
  for (const std::string& name : names) {
    auto lines = ReadGrowingProfileList(
        [&](char* buffer, size_t bufferSize) -> size_t {
          return ::GetPrivateProfileSectionA(name.c_str(), buffer, static_cast<DWORD>(bufferSize), path.c_str());
        },
        size);
    sections.push_back({name, std::string(), std::move(lines)});
  }
  return sections;
}

TEST(PlainIniText, AgreesWithTheProfileFunctionsOnEveryFileItReads) {
  std::mt19937 random(20270104);
  constexpr int kFiles = 3000;
  int plain = 0;
  for (int i = 0; i < kFiles; ++i) {
    const std::string text = GeneratedText(random);
    const auto reading = ReadPlainIniText(text);
    if (!reading) continue;
    ++plain;
    const std::string path = NewPath(i);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << text;
    }
    const std::vector<IniSectionLines> expected = ProfileReading(path, text.size() + 2);
    ::DeleteFileA(path.c_str());
    ASSERT_EQ(reading->size(), expected.size()) << text;
    for (size_t s = 0; s < expected.size(); ++s) {
      EXPECT_EQ((*reading)[s].name, expected[s].name) << text;
      EXPECT_EQ((*reading)[s].lines, expected[s].lines) << text;
    }
  }
  // The generator must give the reading enough files to take, and enough to decline.
  EXPECT_GT(plain, kFiles / 10);
  EXPECT_LT(plain, kFiles * 9 / 10);
}

}  // namespace
}  // namespace calvix::ini
