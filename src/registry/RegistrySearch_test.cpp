#include "registry/RegistrySearch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "registry/RegistryStatus.h"

namespace calvix {
namespace {

using Names = std::vector<std::string>;

// A registry tree by key path; a key missing from the map cannot be opened.
class FakeTree : public RegistryKeyLister {
 public:
  void Add(const std::string& keyPath, Names values, Names subkeys) { keys_[keyPath] = {values, subkeys}; }
  void Deny(const std::string& keyPath) { denied_.push_back(keyPath); }

  std::int32_t List(RegistryRoot root, std::string_view keyPath, KeyListing& listing) override {
    roots.push_back(root);
    opened.emplace_back(keyPath);
    for (const std::string& d : denied_)
      if (d == keyPath) return static_cast<std::int32_t>(0x80070005u);
    const auto it = keys_.find(std::string(keyPath));
    if (it == keys_.end()) return registry_status::kFileNotFound;
    listing = it->second;
    return 0;
  }

  Names opened;
  std::vector<RegistryRoot> roots;

 private:
  std::map<std::string, KeyListing> keys_;
  Names denied_;
};

// Software\A holds values V1 and @, and subkeys B (with value BV and subkey C) and D.
FakeTree SampleTree() {
  FakeTree tree;
  tree.Add("Software\\A", {"V1", "@"}, {"B", "D"});
  tree.Add("Software\\A\\B", {"BV"}, {"C"});
  tree.Add("Software\\A\\B\\C", {"CB"}, {});
  tree.Add("Software\\A\\D", {}, {});
  return tree;
}

RegistryPath Start(const std::string& text) { return *ParseRegistryPath(text); }

NameTest Contains(std::string needle) {
  return [needle](std::string_view text) { return text.find(needle) != std::string_view::npos; };
}

TEST(RegistrySearchTest, ListsEverythingBelowInPreOrder) {
  FakeTree tree = SampleTree();
  Names found;
  ASSERT_EQ(SearchRegistryTree(Start("HKCU\\Software\\A\\"), false, Contains(""), tree, found), 0);
  EXPECT_EQ(found, (Names{"HKCU\\Software\\A\\V1", "HKCU\\Software\\A\\@", "HKCU\\Software\\A\\B\\",
                          "HKCU\\Software\\A\\B\\BV", "HKCU\\Software\\A\\B\\C\\", "HKCU\\Software\\A\\B\\C\\CB",
                          "HKCU\\Software\\A\\D\\"}));
  EXPECT_EQ(tree.opened, (Names{"Software\\A", "Software\\A\\B", "Software\\A\\B\\C", "Software\\A\\D"}));
  for (RegistryRoot root : tree.roots) EXPECT_EQ(root, RegistryRoot::CurrentUser);
}

TEST(RegistrySearchTest, TestsNamesOrFullPathsAndAlwaysReturnsFullPaths) {
  const struct {
    bool fullPath;
    std::string needle;
    Names expected;
  } cases[] = {
      // By name: only names holding a B.
      {false, "B", {"HKCU\\Software\\A\\B\\", "HKCU\\Software\\A\\B\\BV", "HKCU\\Software\\A\\B\\C\\CB"}},
      // By full path: everything under B matches through its path, and the start key's own
      // path does not make its values match unless the needle is in them.
      {true, "\\B\\",
       {"HKCU\\Software\\A\\B\\", "HKCU\\Software\\A\\B\\BV", "HKCU\\Software\\A\\B\\C\\",
        "HKCU\\Software\\A\\B\\C\\CB"}},
      // A key candidate ends in "\", so a full-path test can select keys only.
      {true, "D\\", {"HKCU\\Software\\A\\D\\"}},
      {false, "D\\", {}},
      // The start key itself is never a candidate.
      {true, "Software\\A\\V", {"HKCU\\Software\\A\\V1"}},
      {false, "A", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.needle);
    FakeTree tree = SampleTree();
    Names found;
    ASSERT_EQ(SearchRegistryTree(Start("HKCU\\Software\\A\\"), c.fullPath, Contains(c.needle), tree, found), 0);
    EXPECT_EQ(found, c.expected);
  }
}

TEST(RegistrySearchTest, KeepsTheRootNameAsWritten) {
  FakeTree tree = SampleTree();
  Names found;
  ASSERT_EQ(SearchRegistryTree(Start("HKEY_CURRENT_USER\\Software\\A\\"), false, Contains("C"), tree, found), 0);
  EXPECT_EQ(found, (Names{"HKEY_CURRENT_USER\\Software\\A\\B\\C\\", "HKEY_CURRENT_USER\\Software\\A\\B\\C\\CB"}));
}

TEST(RegistrySearchTest, FirstFailureEndsTheWalk) {
  FakeTree tree = SampleTree();
  tree.Deny("Software\\A\\B\\C");
  Names found;
  EXPECT_EQ(SearchRegistryTree(Start("HKCU\\Software\\A\\"), false, Contains(""), tree, found),
            static_cast<std::int32_t>(0x80070005u));
  // Nothing after the failing key was visited.
  EXPECT_EQ(tree.opened, (Names{"Software\\A", "Software\\A\\B", "Software\\A\\B\\C"}));

  FakeTree empty;
  EXPECT_EQ(SearchRegistryTree(Start("HKCU\\Software\\Missing\\"), false, Contains(""), empty, found),
            registry_status::kFileNotFound);
}

// A chain far deeper than any native recursion could follow on a thread's stack.
TEST(RegistrySearchTest, DeepTreeDoesNotNeedTheThreadStack) {
  constexpr int kDepth = 5000;
  class Chain : public RegistryKeyLister {
   public:
    std::int32_t List(RegistryRoot, std::string_view keyPath, KeyListing& listing) override {
      ++visited;
      if (depth++ < kDepth) listing.subkeyNames = {"k"};
      listing.valueNames = {"v"};
      lastLength = keyPath.size();
      return 0;
    }
    int depth = 0;
    int visited = 0;
    size_t lastLength = 0;
  } chain;
  Names found;
  ASSERT_EQ(SearchRegistryTree(Start("HKCU\\k\\"), false, Contains("q"), chain, found), 0);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(chain.visited, kDepth + 1);
  EXPECT_EQ(chain.lastLength, 2u * kDepth + 1);
}

}  // namespace
}  // namespace calvix
