#include "files/FileSearch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace calvix {
namespace {

TEST(ParseSearchExpression, UnwrapsSlashFormAndItsFlags) {
  const struct {
    const char* text;
    const char* expression;
    bool caseSensitive;
  } cases[] = {
      {"txt", "txt", true},
      {"", "", true},
      {"a/b", "a/b", true},
      {"/abc/", "abc", true},
      {"/abc/i", "abc", false},
      {"/abc/xyz", "abc", true},
      {"/abc/xiz", "abc", false},
      {"/a/b/", "a/b", true},
      {"/a/b/i", "a/b", false},
      {"/README/i", "README", false},
      {"/\\.txt$/", "\\.txt$", true},
      {"/i/", "i", true},  // the expression is not scanned for flags
  };
  for (const auto& c : cases) {
    const std::optional<SearchExpression> parsed = ParseSearchExpression(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->expression, c.expression) << c.text;
    EXPECT_EQ(parsed->caseSensitive, c.caseSensitive) << c.text;
  }
  for (const char* malformed : {"/", "//", "/abc", "/i", "//i"})
    EXPECT_FALSE(ParseSearchExpression(malformed)) << malformed;
}

// A directory tree in memory: directory path -> entries in listing order, or a listing error.
class FakeTree : public DirectoryLister {
 public:
  struct Listing {
    std::vector<DirectoryEntry> entries;
    std::uint32_t error = 0;
    std::uint32_t errorAfter = 0;  // entries handed out before a broken-off listing fails
  };
  std::map<std::string, Listing> listings;
  std::vector<std::string> listed;

  std::uint32_t List(const std::string& directory,
                     const std::function<void(const DirectoryEntry&)>& onEntry) override {
    listed.push_back(directory);
    const auto found = listings.find(directory);
    if (found == listings.end()) return 3;
    const Listing& listing = found->second;
    std::uint32_t handed = 0;
    for (const DirectoryEntry& entry : listing.entries) {
      if (listing.error && handed == listing.errorAfter) break;
      onEntry(entry);
      ++handed;
    }
    return listing.error;
  }
};

FakeTree::Listing Dir(std::vector<DirectoryEntry> entries) {
  entries.insert(entries.begin(), {{".", true}, {"..", true}});
  return FakeTree::Listing{std::move(entries)};
}

FakeTree SampleTree() {
  FakeTree tree;
  tree.listings["R"] = Dir({{"b.txt", false}, {"sub1", true}, {"a.txt", false}, {"sub2.txt", true}});
  tree.listings["R\\sub1"] = Dir({{"c.txt", false}, {"deep", true}});
  tree.listings["R\\sub1\\deep"] = Dir({{"\xe9.txt", false}, {"Z.txt", false}, {"notes.doc", false}});
  tree.listings["R\\sub2.txt"] = Dir({{"d.txt", false}});
  return tree;
}

bool EndsInTxt(std::string_view name) { return name.size() >= 4 && name.substr(name.size() - 4) == ".txt"; }

TEST(SearchFiles, WalksLastInFirstOutAndSortsByUnsignedBytes) {
  FakeTree tree = SampleTree();
  const SearchOutcome outcome = SearchFiles(tree, "R", EndsInTxt, true);
  EXPECT_EQ(outcome.error, 0u);
  // 'Z' (0x5A) < 'c' (0x63) < 0xE9: bytes compare as unsigned values.
  EXPECT_EQ(outcome.paths, (std::vector<std::string>{"R\\a.txt", "R\\b.txt", "R\\sub1\\c.txt",
                                                     "R\\sub1\\deep\\Z.txt", "R\\sub1\\deep\\\xe9.txt",
                                                     "R\\sub2.txt\\d.txt"}));
  // The subdirectories of one directory are read in the reverse of their listing order.
  EXPECT_EQ(tree.listed, (std::vector<std::string>{"R", "R\\sub2.txt", "R\\sub1", "R\\sub1\\deep"}));
}

TEST(SearchFiles, WithoutRecursionListsTheRootOnlyAndNeverReturnsDirectories) {
  FakeTree tree = SampleTree();
  const SearchOutcome outcome = SearchFiles(tree, "R", [](std::string_view) { return true; }, false);
  EXPECT_EQ(outcome.error, 0u);
  EXPECT_EQ(outcome.paths, (std::vector<std::string>{"R\\a.txt", "R\\b.txt"}));
  EXPECT_EQ(tree.listed, (std::vector<std::string>{"R"}));
}

TEST(SearchFiles, MatchesTheNameAloneAndJoinsWithOneBackslash) {
  FakeTree tree;
  tree.listings["C:\\"] = Dir({{"boot.ini", false}, {"x", true}});
  tree.listings["C:\\\\x"] = Dir({{"x.ini", false}, {"y.txt", false}});
  std::vector<std::string> asked;
  const SearchOutcome outcome = SearchFiles(
      tree, "C:\\",
      [&](std::string_view name) {
        asked.emplace_back(name);
        return name == "x" || name.find("ini") != std::string_view::npos;
      },
      true);
  EXPECT_EQ(outcome.paths, (std::vector<std::string>{"C:\\\\boot.ini", "C:\\\\x\\x.ini"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"boot.ini", "x.ini", "y.txt"}));  // never a path, never a directory
}

TEST(SearchFiles, AnyUnlistableDirectoryFailsTheWholeSearch) {
  const struct {
    const char* what;
    std::function<void(FakeTree&)> spoil;
    std::uint32_t error;
  } cases[] = {
      {"missing root", [](FakeTree& t) { t.listings.erase("R"); }, 3},
      {"denied subdirectory", [](FakeTree& t) { t.listings["R\\sub1\\deep"].error = 5; }, 5},
      {"listing broken off", [](FakeTree& t) {
         t.listings["R\\sub1"].error = 59;
         t.listings["R\\sub1"].errorAfter = 3;
       }, 59},
  };
  for (const auto& c : cases) {
    FakeTree tree = SampleTree();
    c.spoil(tree);
    const SearchOutcome outcome = SearchFiles(tree, "R", EndsInTxt, true);
    EXPECT_EQ(outcome.error, c.error) << c.what;
    EXPECT_TRUE(outcome.paths.empty()) << c.what;
  }
}

}  // namespace
}  // namespace calvix
