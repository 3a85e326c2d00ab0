#include "registry/RegistrySearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "registry/RegistryStatus.h"

namespace calvix::registry {
namespace {

using Names = std::vector<std::string>;

// A registry tree by key path; a key missing from the map cannot be opened. A key may be
// listed under a name of its own (as a name without an ANSI form is), which does not open it,
// and a key path may be a link that opens another key.
class FakeTree : public RegistryKeyLister {
 public:
  void Add(const std::string& keyPath, Names values, Names subkeys) { keys_[keyPath] = {values, subkeys}; }
  void Deny(const std::string& keyPath) { denied_.push_back(keyPath); }
  void ShowAs(const std::string& keyPath, std::string shown) { shown_[keyPath] = std::move(shown); }
  void LinkTo(const std::string& keyPath, std::string target) { links_[keyPath] = std::move(target); }
  // Deleted by another program once opened: listing it fails.
  void DeleteWhenOpened(const std::string& keyPath) { deletedWhenOpened_.push_back(keyPath); }

  // The start is opened by its path, through any link on the way, as the registry opens paths.
  std::int32_t Open(RegistryRoot root, std::string_view keyPath, std::unique_ptr<SearchedKey>& key) override {
    roots.push_back(root);
    const std::int32_t status = OpenPath(std::string(keyPath), key);
    bool wasLink = false;
    return status != 0 ? status : key->FollowLink(wasLink);
  }

  Names opened;
  std::vector<RegistryRoot> roots;
  int identitiesAsked = 0;

 private:
  class FakeKey : public SearchedKey {
   public:
    FakeKey(FakeTree& tree, std::string path) : tree_(tree), path_(std::move(path)) {}
    std::int32_t List(KeyListing& listing) override {
      for (const std::string& d : tree_.deletedWhenOpened_)
        if (d == path_) return registry_status::kKeyDeleted;
      listing = tree_.keys_.at(path_);
      for (std::string& name : listing.subkeyNames) {
        const auto shown = tree_.shown_.find(ChildPath(name));
        if (shown != tree_.shown_.end()) name = shown->second;
      }
      return 0;
    }
    std::int32_t OpenSubkey(std::size_t index, std::unique_ptr<SearchedKey>& subkey) override {
      return tree_.OpenPath(ChildPath(tree_.keys_.at(path_).subkeyNames.at(index)), subkey);
    }
    std::int32_t FollowLink(bool& wasLink) override {
      const auto link = tree_.links_.find(path_);
      wasLink = link != tree_.links_.end();
      if (!wasLink) return 0;
      if (tree_.keys_.find(link->second) == tree_.keys_.end()) return registry_status::kFileNotFound;
      path_ = link->second;
      return 0;
    }
    std::string Identity() override {
      ++tree_.identitiesAsked;
      return path_;
    }

   private:
    std::string ChildPath(const std::string& name) const { return path_.empty() ? name : path_ + '\\' + name; }
    FakeTree& tree_;
    std::string path_;
  };

  std::int32_t OpenPath(const std::string& keyPath, std::unique_ptr<SearchedKey>& key) {
    opened.push_back(keyPath);
    for (const std::string& d : denied_)
      if (d == keyPath) return static_cast<std::int32_t>(0x80070005u);
    if (keys_.find(keyPath) == keys_.end() && links_.find(keyPath) == links_.end())
      return registry_status::kFileNotFound;
    key = std::make_unique<FakeKey>(*this, keyPath);  // a link as itself, until followed
    return 0;
  }

  std::map<std::string, KeyListing> keys_;
  std::map<std::string, std::string> links_;
  std::map<std::string, std::string> shown_;
  Names denied_;
  Names deletedWhenOpened_;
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
  EXPECT_EQ(tree.identitiesAsked, 0);  // without links, paths tell keys apart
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
      {true,
       "\\B\\",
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

// Keys another program deletes after their parent was listed: one before the walk opens it, one
// after. Neither was there throughout, so the walk passes over them and goes on.
TEST(RegistrySearchTest, SubkeysDeletedSinceTheirParentWasListedArePassedOver) {
  FakeTree tree;
  tree.Add("A", {}, {"Before", "Gone", "Opened", "After"});
  tree.Add("A\\Before", {"V"}, {});
  tree.Add("A\\Opened", {"W"}, {});
  tree.DeleteWhenOpened("A\\Opened");
  tree.Add("A\\After", {"X"}, {});
  Names found;
  ASSERT_EQ(SearchRegistryTree(Start("HKCU\\A\\"), false, Contains(""), tree, found), 0);
  EXPECT_EQ(found, (Names{"HKCU\\A\\Before\\", "HKCU\\A\\Before\\V", "HKCU\\A\\Gone\\", "HKCU\\A\\Opened\\",
                          "HKCU\\A\\After\\", "HKCU\\A\\After\\X"}));
}

// A chain far deeper than any native recursion could follow on a thread's stack.
TEST(RegistrySearchTest, DeepTreeDoesNotNeedTheThreadStack) {
  constexpr int kDepth = 5000;
  // Every level of the chain, counted while it is open.
  struct Chain : RegistryKeyLister {
    struct Level : SearchedKey {
      explicit Level(Chain& chain) : chain_(chain) { chain_.maxOpen = std::max(chain_.maxOpen, ++chain_.open); }
      ~Level() override { --chain_.open; }
      std::int32_t List(KeyListing& listing) override {
        ++chain_.visited;
        if (chain_.depth++ < kDepth) listing.subkeyNames = {"k"};
        listing.valueNames = {"v"};
        return 0;
      }
      std::int32_t OpenSubkey(std::size_t, std::unique_ptr<SearchedKey>& key) override {
        key = std::make_unique<Level>(chain_);
        return 0;
      }
      std::int32_t FollowLink(bool& wasLink) override {
        wasLink = false;
        return 0;
      }
      std::string Identity() override { return std::string(); }  // unknown: every level is entered
      Chain& chain_;
    };
    std::int32_t Open(RegistryRoot, std::string_view, std::unique_ptr<SearchedKey>& key) override {
      key = std::make_unique<Level>(*this);
      return 0;
    }
    int depth = 0;
    int visited = 0;
    int open = 0;
    int maxOpen = 0;
  } chain;
  Names found;
  ASSERT_EQ(SearchRegistryTree(Start("HKCU\\k\\"), false, Contains("v"), chain, found), 0);
  EXPECT_EQ(chain.visited, kDepth + 1);
  ASSERT_EQ(found.size(), static_cast<size_t>(kDepth + 1));
  EXPECT_EQ(found.back().size(), std::string("HKCU\\k\\v").size() + 2u * kDepth);
  EXPECT_EQ(chain.maxOpen, kDepth + 1);  // one open key per level
  EXPECT_EQ(chain.open, 0);              // and every one closed again
}

// Each subkey is opened from its parent by what the registry holds, not by the name shown:
// a name the ANSI code page cannot hold is shown with the code page's default character.
TEST(RegistrySearchTest, OpensSubkeysFromTheirParentNotByTheirShownName) {
  FakeTree tree = SampleTree();
  tree.ShowAs("Software\\A\\B", "?");
  Names found;
  ASSERT_EQ(SearchRegistryTree(Start("HKCU\\Software\\A\\"), false, Contains(""), tree, found), 0);
  EXPECT_EQ(found, (Names{"HKCU\\Software\\A\\V1", "HKCU\\Software\\A\\@", "HKCU\\Software\\A\\?\\",
                          "HKCU\\Software\\A\\?\\BV", "HKCU\\Software\\A\\?\\C\\", "HKCU\\Software\\A\\?\\C\\CB",
                          "HKCU\\Software\\A\\D\\"}));
  EXPECT_EQ(tree.roots.size(), 1u);  // only the start is opened from the root
}

// A link back to a key the walk is inside is found but not entered again; one to a key
// elsewhere is followed, and so is a link to a key the walk has left.
TEST(RegistrySearchTest, DoesNotEnterAKeyItIsAlreadyInside) {
  FakeTree tree;
  tree.Add("A", {"V"}, {"B", "C", "Up", "Self"});
  tree.Add("A\\B", {"BV"}, {"Loop", "ToC"});
  tree.Add("A\\C", {"CV"}, {"ToB"});
  tree.LinkTo("A\\B\\Loop", "A");
  tree.LinkTo("A\\B\\ToC", "A\\C");
  tree.LinkTo("A\\C\\ToB", "A\\B");
  tree.LinkTo("A\\Up", "A");
  tree.LinkTo("A\\Self", "A");
  Names found;
  ASSERT_EQ(SearchRegistryTree(Start("HKCU\\A\\"), false, Contains(""), tree, found), 0);
  EXPECT_EQ(found, (Names{"HKCU\\A\\V", "HKCU\\A\\B\\", "HKCU\\A\\B\\BV", "HKCU\\A\\B\\Loop\\", "HKCU\\A\\B\\ToC\\",
                          "HKCU\\A\\B\\ToC\\CV", "HKCU\\A\\B\\ToC\\ToB\\", "HKCU\\A\\C\\", "HKCU\\A\\C\\CV",
                          "HKCU\\A\\C\\ToB\\", "HKCU\\A\\C\\ToB\\BV", "HKCU\\A\\C\\ToB\\Loop\\",
                          "HKCU\\A\\C\\ToB\\ToC\\", "HKCU\\A\\Up\\", "HKCU\\A\\Self\\"}));
}

// Keys reached plainly below a followed link can be keys the walk is inside: here A\L leads
// to A\B\C, whose link M leads back to A\B, whose plain subkey C is where the walk is.
TEST(RegistrySearchTest, BelowALinkPlainSubkeysAreToldApartToo) {
  FakeTree tree;
  tree.Add("A", {}, {"B", "L"});
  tree.Add("A\\B", {}, {"C"});
  tree.Add("A\\B\\C", {"CV"}, {"M"});
  tree.LinkTo("A\\L", "A\\B\\C");
  tree.LinkTo("A\\B\\C\\M", "A\\B");
  Names found;
  ASSERT_EQ(SearchRegistryTree(Start("HKCU\\A\\"), false, Contains(""), tree, found), 0);
  EXPECT_EQ(found, (Names{"HKCU\\A\\B\\", "HKCU\\A\\B\\C\\", "HKCU\\A\\B\\C\\CV", "HKCU\\A\\B\\C\\M\\", "HKCU\\A\\L\\",
                          "HKCU\\A\\L\\CV", "HKCU\\A\\L\\M\\", "HKCU\\A\\L\\M\\C\\"}));
}

// A link whose key is gone fails the walk with the status of opening it, as a missing key does.
TEST(RegistrySearchTest, ALinkToAMissingKeyFailsAsAMissingKey) {
  FakeTree tree = SampleTree();
  tree.Add("Software\\A\\D", {}, {"Gone"});
  tree.LinkTo("Software\\A\\D\\Gone", "Software\\Nowhere");
  Names found;
  EXPECT_EQ(SearchRegistryTree(Start("HKCU\\Software\\A\\"), false, Contains(""), tree, found),
            registry_status::kFileNotFound);
}

TEST(RegistrySearchTest, StartsAtARootItself) {
  FakeTree tree;
  tree.Add("", {"Top"}, {"Software"});
  tree.Add("Software", {}, {"A"});
  tree.Add("Software\\A", {"V"}, {});
  const std::optional<RegistryPath> root = ParseSearchStart("HKLM\\");
  ASSERT_TRUE(root);
  Names found;
  ASSERT_EQ(SearchRegistryTree(*root, false, Contains(""), tree, found), 0);
  EXPECT_EQ(found, (Names{"HKLM\\Top", "HKLM\\Software\\", "HKLM\\Software\\A\\", "HKLM\\Software\\A\\V"}));
  EXPECT_EQ(tree.opened, (Names{"", "Software", "Software\\A"}));
  EXPECT_EQ(tree.roots, std::vector<RegistryRoot>{RegistryRoot::LocalMachine});
}

}  // namespace
}  // namespace calvix::registry
