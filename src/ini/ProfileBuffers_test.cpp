#include "ini/ProfileBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace calvix::ini {
namespace {

using namespace std::string_view_literals;

TEST(ProfileBuffers, ZeroEndedListsGiveTheirNamesInOrder) {
  struct Case {
    std::string_view filled;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {""sv, {}},
      {"\0"sv, {}},
      {"a\0"sv, {"a"}},
      {"App\0My Section\0"sv, {"App", "My Section"}},
      {"a\0b\0\0junk\0"sv, {"a", "b"}},
      {"a\0cut"sv, {"a", "cut"}},  // the buffer ended inside the last name
  };
  for (const Case& c : cases) EXPECT_EQ(SplitZeroEndedList(c.filled), c.names) << c.filled.size();
}

// Behaves like the profile function on a value of the given length: copies what fits.
struct FakeValue {
  std::string value;
  std::vector<size_t> sizes;
  size_t operator()(char* buffer, size_t size) {
    sizes.push_back(size);
    const size_t length = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return length;
  }
};

TEST(ProfileBuffers, ValueBufferDoublesUntilTheTextFits) {
  struct Case {
    size_t length;
    std::vector<size_t> sizes;
    size_t resultLength;
  };
  const Case cases[] = {
      {0, {255}, 0},
      {253, {255}, 253},
      {254, {255, 510}, 254},  // filling the buffer exactly looks like a cut
      {3000, {255, 510, 1020, 2040, 4080}, 3000},
      {4079, {255, 510, 1020, 2040, 4080}, 4079},
      {5000, {255, 510, 1020, 2040, 4080}, 4079},
  };
  for (const Case& c : cases) {
    std::string value(c.length, 'x');
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>('a' + i % 26);
    FakeValue fake{value, {}};
    const std::string result = ReadGrowingProfileValue(std::ref(fake));
    EXPECT_EQ(fake.sizes, c.sizes) << c.length;
    EXPECT_EQ(result, value.substr(0, c.resultLength)) << c.length;
  }
}

// Behaves like the profile function on a list: a cut list ends in two zeros and reports size - 2.
struct FakeList {
  std::string list;  // "a\0b\0" without the final zero
  std::vector<size_t> sizes;
  size_t operator()(char* buffer, size_t size) {
    sizes.push_back(size);
    if (list.size() + 1 <= size) {
      std::memcpy(buffer, list.data(), list.size());
      buffer[list.size()] = '\0';
      return list.size();
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = buffer[size - 1] = '\0';
    return size - 2;
  }
};

TEST(ProfileBuffers, ListBufferGrowsWhenTheListComesBackCut) {
  using namespace std::string_literals;
  struct Case {
    std::string list;
    size_t size;
    std::vector<size_t> sizes;
  };
  const Case cases[] = {
      {"App\0Other\0"s, 20, {20}},        // the file's size plus two: room enough
      {"App\0Other\0"s, 12, {12, 24}},    // a list that fits exactly looks cut: one more read
      {"App\0Other\0"s, 5, {5, 10, 20}},  // measured another, smaller file
      {""s, 2, {2, 4}},                   // an empty list also fills size - 2
      {""s, 0, {2, 4}},
  };
  for (const Case& c : cases) {
    FakeList fake{c.list, {}};
    const std::vector<std::string> names = ReadGrowingProfileList(std::ref(fake), c.size);
    EXPECT_EQ(fake.sizes, c.sizes) << c.size;
    EXPECT_EQ(names, SplitZeroEndedList(c.list)) << c.size;
  }
  // One kept buffer reads every case in turn with the same sizes and names, whatever a longer
  // list before it left in the storage.
  ProfileListBuffer kept;
  for (const Case& c : cases) {
    FakeList fake{c.list, {}};
    EXPECT_EQ(kept.Read(std::ref(fake), c.size), SplitZeroEndedList(c.list)) << c.size;
    EXPECT_EQ(fake.sizes, c.sizes) << c.size;
  }
}

TEST(ProfileBuffers, AKeptListBufferIsNeitherReallocatedNorClearedForTheNextList) {
  using namespace std::string_literals;
  ProfileListBuffer kept;
  std::vector<const char*> storage;
  std::vector<std::string> seen;  // what each read found in the buffer before writing
  auto reader = [&](const std::string& list) {
    return [&, list](char* buffer, size_t size) -> size_t {
      storage.push_back(buffer);
      seen.emplace_back(buffer, std::min<size_t>(size, 6));
      std::memcpy(buffer, list.data(), list.size());
      buffer[list.size()] = '\0';
      return list.size();
    };
  };
  EXPECT_EQ(kept.Read(reader("Alpha\0"s), 64), std::vector<std::string>({"Alpha"}));
  EXPECT_EQ(kept.Read(reader("B\0"s), 64), std::vector<std::string>({"B"}));
  EXPECT_EQ(kept.Read(reader("C\0"s), 32), std::vector<std::string>({"C"}));
  ASSERT_EQ(storage.size(), 3u);
  EXPECT_EQ(storage[1], storage[0]);
  EXPECT_EQ(storage[2], storage[0]);
  EXPECT_EQ(seen[1], "Alpha\0"s);  // not cleared: only the filled bytes are read
  EXPECT_EQ(seen[2], "B\0\0ha\0"s);
}

}  // namespace
}  // namespace calvix::ini
