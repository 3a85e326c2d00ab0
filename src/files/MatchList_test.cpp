#include "files/MatchList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace calvix::files {
namespace {

// The C heap, counted, with at most `limit` bytes live at once; the handed-over form of a path
// is taken to be `handedOverFactor` times its bytes.
class CountedMemory final : public MatchMemory {
 public:
  std::size_t limit = SIZE_MAX;
  std::size_t handedOverFactor = 1;
  std::size_t live = 0;
  std::size_t peak = 0;
  std::map<void*, std::size_t> blocks;

  void* Allocate(std::size_t bytes) noexcept override {
    if (bytes > limit - live) return nullptr;
    void* block = std::malloc(bytes);
    blocks[block] = bytes;
    live += bytes;
    peak = std::max(peak, live);
    return block;
  }
  void Free(void* block) noexcept override {
    const auto found = blocks.find(block);
    ASSERT_NE(found, blocks.end());
    live -= found->second;
    blocks.erase(found);
    std::free(block);
  }
  std::size_t HandedOverBytes(std::size_t pathBytes) const noexcept override { return handedOverFactor * pathBytes; }
};

bool UnsignedLess(const std::string& a, const std::string& b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order != 0 ? order < 0 : a.size() < b.size();
}

// Directory and name pairs: every byte value, zeros, prefixes of one another, one path longer
// than a block, and enough of them to fill many blocks.
std::vector<std::pair<std::string, std::string>> SamplePaths() {
  std::vector<std::pair<std::string, std::string>> paths = {
      {"R", "b"},       {"R", "a"},           {"R", "\xe9t\xe9"},
      {"R", "Z"},       {"R\\a", "x"},        {"R", std::string("a\0b", 3)},
      {"R", "a\x7f"},   {"R", "a\x80"},       {"R", std::string(MatchList::kBlockBytes + 100, 'L')},
      {"", "root.txt"}, {"R\\\\", "doubled"},
  };
  std::mt19937 random(7);
  for (int i = 0; i < 10000; ++i) {
    std::string name(1 + random() % 120, ' ');
    for (char& c : name) c = static_cast<char>(random() % 256);
    paths.emplace_back("R\\d" + std::to_string(random() % 50), name);
  }
  return paths;
}

std::vector<std::string> Joined(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> paths;
  for (const auto& [directory, name] : pairs) paths.push_back(directory + "\\" + name);
  return paths;
}

TEST(MatchList, KeepsPathsInTheOrderAddedUntilSorted) {
  const auto pairs = SamplePaths();
  CountedMemory memory;
  MatchList list(memory);
  for (const auto& [directory, name] : pairs) list.Add(directory, name);
  EXPECT_EQ(list.Size(), pairs.size());
  EXPECT_EQ(list.Strings(), Joined(pairs));
}

TEST(MatchList, SortsByUnsignedByteValue) {
  const auto pairs = SamplePaths();
  CountedMemory memory;
  MatchList list(memory);
  for (const auto& [directory, name] : pairs) list.Add(directory, name);
  list.Sort();
  std::vector<std::string> expected = Joined(pairs);
  std::sort(expected.begin(), expected.end(), UnsignedLess);
  EXPECT_EQ(list.Strings(), expected);
}

// Each path is handed over once, at its sorted place; each block is given back once its paths
// are handed over and the reserve before the first, so the memory held only falls.
TEST(MatchList, HandsOverEachPathAtItsPlaceGivingBackAsItGoes) {
  const auto pairs = SamplePaths();
  CountedMemory memory;
  memory.handedOverFactor = 3;
  MatchList list(memory);
  for (const auto& [directory, name] : pairs) list.Add(directory, name);
  list.Sort();
  const std::vector<std::string> sorted = list.Strings();
  std::vector<std::string> handed(sorted.size());
  std::vector<int> times(sorted.size());
  std::size_t heldBefore = memory.live;
  std::size_t heldAtFirst = 0, fell = 0;
  ASSERT_TRUE(list.HandOver([&](std::size_t place, std::string_view path) {
    if (heldAtFirst == 0) heldAtFirst = memory.live;
    EXPECT_LE(memory.live, heldBefore);
    fell += memory.live < heldBefore;
    heldBefore = memory.live;
    handed.at(place) = std::string(path);
    ++times.at(place);
    return true;
  }));
  EXPECT_EQ(handed, sorted);
  EXPECT_EQ(std::count(times.begin(), times.end(), 1), static_cast<long>(sorted.size()));
  EXPECT_LT(heldAtFirst * 2, memory.peak);  // the reserve, twice what the paths hold, went first
  EXPECT_GT(fell, 8u);                      // and the blocks went one by one
  EXPECT_EQ(memory.live, 0u);
  EXPECT_EQ(list.Size(), 0u);
}

TEST(MatchList, AHandOverBrokenOffStillGivesEverythingBack) {
  CountedMemory memory;
  MatchList list(memory);
  for (const auto& [directory, name] : SamplePaths()) list.Add(directory, name);
  int taken = 0;
  EXPECT_FALSE(list.HandOver([&](std::size_t, std::string_view) { return ++taken < 100; }));
  EXPECT_EQ(taken, 100);
  EXPECT_EQ(memory.live, 0u);
}

// What the paths will take handed over is held from the start: the list refuses the first path
// whose handed-over form no longer fits, long before the paths themselves would not.
TEST(MatchList, RefusesThePathWhoseHandedOverFormNoLongerFits) {
  for (std::size_t factor : {1u, 2u, 4u}) {
    CountedMemory memory;
    memory.handedOverFactor = factor;
    memory.limit = 40 * MatchList::kBlockBytes;
    MatchList list(memory);
    const std::string name(94, 'n');  // 100-byte paths
    std::size_t kept = 0;
    try {
      for (;; ++kept) list.Add("R\\dir", name);
    } catch (const std::bad_alloc&) {}
    EXPECT_EQ(list.Size(), kept) << factor;  // nothing kept of the refused path
    const std::size_t fits = memory.limit / (factor * 100);
    const std::size_t keptItself = memory.limit / 108;  // a record takes 8 bytes besides its path
    EXPECT_LE(kept, factor == 1 ? keptItself : fits) << factor;
    EXPECT_GE(kept + 3 * MatchList::kBlockBytes / 100, factor == 1 ? keptItself : fits) << factor;
    list.Clear();
    EXPECT_EQ(memory.live, 0u) << factor;
  }
}

TEST(MatchList, MovesWithItsPaths) {
  CountedMemory memory;
  MatchList list(memory);
  list.Add("R", "a");
  MatchList moved(std::move(list));
  EXPECT_EQ(moved.Strings(), (std::vector<std::string>{"R\\a"}));
  MatchList assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.Strings(), (std::vector<std::string>{"R\\a"}));
  assigned.Clear();
  EXPECT_EQ(memory.live, 0u);
}

}  // namespace
}  // namespace calvix::files
