#include "files/FileSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/FileLimits.h"
#include "files/ListingPrefetch.h"

namespace calvix::files {
namespace {

TEST(ParseSearchExpression, UnwrapsSlashFormAndItsFlags) {
  const struct {
    const char* text;
    const char* expression;
    bool caseSensitive;
  } cases[] = {
      {"txt", "txt", true},           {"", "", true},
      {"a/b", "a/b", true},           {"/abc/", "abc", true},
      {"/abc/i", "abc", false},       {"/abc/xyz", "abc", true},
      {"/abc/xiz", "abc", false},     {"/a/b/", "a/b", true},
      {"/a/b/i", "a/b", false},       {"/README/i", "README", false},
      {"/\\.txt$/", "\\.txt$", true}, {"/i/", "i", true},  // the expression is not scanned for flags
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

// A mutex that a copied tree gets afresh.
struct CopyableMutex {
  std::mutex mutex;
  CopyableMutex() = default;
  CopyableMutex(const CopyableMutex&) {}
  CopyableMutex& operator=(const CopyableMutex&) { return *this; }
};

// A directory tree in memory: directory path -> entries in listing order, or a listing error.
// A link is an entry marked as one whose path is a key of `links`, naming the directory it
// leads to; every path is read through the links on it, as the system does. Several threads
// may list at once; a listing can be made to take a while, as a slow disk would.
class FakeTree : public DirectoryLister {
 public:
  struct Listing {
    std::vector<DirectoryEntry> entries;
    std::uint32_t error = 0;
    std::uint32_t errorAfter = 0;  // entries handed out before a broken-off listing fails
  };
  std::map<std::string, Listing> listings;
  std::map<std::string, std::string> links;
  std::set<std::string> unidentifiable;  // directories the system cannot tell apart
  std::vector<std::string> listed;
  std::vector<std::string> identified;
  std::map<std::string, int> delayMicroseconds;  // before the listing is handed out

  std::uint32_t List(const std::string& directory, const std::function<void(const DirectoryEntry&)>& onEntry) override {
    {
      const std::lock_guard<std::mutex> hold(guard_.mutex);
      listed.push_back(directory);
      // The system gives up on a path that has grown through a loop (Windows: too long a path,
      // Wine: too many links).
      if (listed.size() > 1000) return 1921;
    }
    if (const auto delay = delayMicroseconds.find(directory); delay != delayMicroseconds.end())
      std::this_thread::sleep_for(std::chrono::microseconds(delay->second));
    const auto found = listings.find(Resolved(directory));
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

  std::optional<DirectoryIdentity> Identify(const std::string& directory) override {
    identified.push_back(directory);
    const std::string resolved = Resolved(directory);
    const auto found = listings.find(resolved);
    if (found == listings.end() || unidentifiable.count(resolved)) return std::nullopt;
    return DirectoryIdentity{7, static_cast<std::uint64_t>(std::distance(listings.begin(), found))};
  }

 private:
  CopyableMutex guard_;

  std::string Resolved(const std::string& path) const {
    std::string resolved;
    for (std::size_t start = 0; start <= path.size();) {
      const std::size_t end = std::min(path.find('\\', start), path.size());
      const std::string name = path.substr(start, end - start);
      resolved = start == 0 ? name : resolved + "\\" + name;
      if (const auto link = links.find(resolved); link != links.end()) resolved = link->second;
      start = end + 1;
    }
    return resolved;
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
  EXPECT_EQ(outcome.paths.Strings(),
            (std::vector<std::string>{"R\\a.txt", "R\\b.txt", "R\\sub1\\c.txt", "R\\sub1\\deep\\Z.txt",
                                      "R\\sub1\\deep\\\xe9.txt", "R\\sub2.txt\\d.txt"}));
  // The subdirectories of one directory are read in the reverse of their listing order.
  EXPECT_EQ(tree.listed, (std::vector<std::string>{"R", "R\\sub2.txt", "R\\sub1", "R\\sub1\\deep"}));
}

TEST(SearchFiles, WithoutRecursionListsTheRootOnlyAndNeverReturnsDirectories) {
  FakeTree tree = SampleTree();
  const SearchOutcome outcome = SearchFiles(
      tree, "R", [](std::string_view) { return true; }, false);
  EXPECT_EQ(outcome.error, 0u);
  EXPECT_EQ(outcome.paths.Strings(), (std::vector<std::string>{"R\\a.txt", "R\\b.txt"}));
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
  EXPECT_EQ(outcome.paths.Strings(), (std::vector<std::string>{"C:\\\\boot.ini", "C:\\\\x\\x.ini"}));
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
      {"listing broken off",
       [](FakeTree& t) {
         t.listings["R\\sub1"].error = 59;
         t.listings["R\\sub1"].errorAfter = 3;
       },
       59},
  };
  for (const auto& c : cases) {
    FakeTree tree = SampleTree();
    c.spoil(tree);
    const SearchOutcome outcome = SearchFiles(tree, "R", EndsInTxt, true);
    EXPECT_EQ(outcome.error, c.error) << c.what;
    EXPECT_EQ(outcome.paths.Size(), 0u) << c.what;
  }
}

// A directory link of the tree: an entry marked as both, and where it leads.
DirectoryEntry Link(const char* name) { return DirectoryEntry{name, true, true}; }

FakeTree LinkedTree() {
  FakeTree tree;
  tree.listings["R"] = Dir({{"top.txt", false}, {"a", true}, {"other", true}, {"x", true}, {"y", true}});
  tree.listings["R\\a"] = Dir({{"a.txt", false}, Link("back"), Link("self"), {"b", true}, Link("side")});
  tree.listings["R\\a\\b"] = Dir({{"b.txt", false}, Link("up")});
  tree.listings["R\\other"] = Dir({{"o.txt", false}});
  tree.listings["R\\x"] = Dir({{"x.txt", false}, Link("toY")});
  tree.listings["R\\y"] = Dir({{"y.txt", false}, Link("toX")});
  tree.links = {{"R\\a\\back", "R"},        {"R\\a\\self", "R\\a"}, {"R\\a\\b\\up", "R"},
                {"R\\a\\side", "R\\other"}, {"R\\x\\toY", "R\\y"},  {"R\\y\\toX", "R\\x"}};
  return tree;
}

TEST(SearchFiles, EntersNoDirectoryLinkThatLeadsBackIntoTheWalk) {
  FakeTree tree = LinkedTree();
  const SearchOutcome outcome = SearchFiles(tree, "R", EndsInTxt, true);
  EXPECT_EQ(outcome.error, 0u);
  // back, self and up lead to a directory the walk is inside; side, toY and toX lead elsewhere and
  // are listed as any directory, but toX below toY (and toY below toX) leads back again.
  EXPECT_EQ(outcome.paths.Strings(), (std::vector<std::string>{"R\\a\\a.txt", "R\\a\\b\\b.txt", "R\\a\\side\\o.txt",
                                                               "R\\other\\o.txt", "R\\top.txt", "R\\x\\toY\\y.txt",
                                                               "R\\x\\x.txt", "R\\y\\toX\\x.txt", "R\\y\\y.txt"}));
  const std::set<std::string> listed(tree.listed.begin(), tree.listed.end());
  EXPECT_EQ(listed.size(), tree.listed.size());  // no directory is listed twice by the same path
  for (const char* loop : {"R\\a\\back", "R\\a\\self", "R\\a\\b\\up", "R\\x\\toY\\toX", "R\\y\\toX\\toY"})
    EXPECT_EQ(listed.count(loop), 0u) << loop;
}

TEST(SearchFiles, IdentifiesOnlyLinksAndTheDirectoriesTheyAreIn) {
  FakeTree plain = SampleTree();
  EXPECT_EQ(SearchFiles(plain, "R", EndsInTxt, true).error, 0u);
  EXPECT_TRUE(plain.identified.empty());  // a tree without links costs no more than before

  FakeTree linked = LinkedTree();
  EXPECT_EQ(SearchFiles(linked, "R", EndsInTxt, false).paths.Strings(), (std::vector<std::string>{"R\\top.txt"}));
  EXPECT_TRUE(linked.identified.empty());  // nor does a search that does not descend

  EXPECT_EQ(SearchFiles(linked, "R", EndsInTxt, true).error, 0u);
  const std::set<std::string> identified(linked.identified.begin(), linked.identified.end());
  EXPECT_EQ(identified.size(), linked.identified.size());  // each directory is asked once
  EXPECT_EQ(identified.count("R\\other"), 0u);             // no link inside it: never asked
}

TEST(SearchFiles, FollowsALinkThatCannotBeIdentifiedAsBefore) {
  const struct {
    const char* what;
    std::function<void(FakeTree&)> change;
    std::uint32_t error;
    std::size_t found;
  } cases[] = {
      // A sibling that cannot be told apart is listed as usual.
      {"unidentifiable sibling", [](FakeTree& t) { t.unidentifiable.insert("R\\other"); }, 0, 9},
      // The walk cannot see that the link is a loop: it goes on until the system gives up.
      {"unidentifiable loop", [](FakeTree& t) { t.unidentifiable.insert("R"); }, 1921, 0},
      // A link into nothing fails the search as any directory that cannot be listed.
      {"broken link", [](FakeTree& t) { t.links["R\\a\\side"] = "R\\gone"; }, 3, 0},
  };
  for (const auto& c : cases) {
    FakeTree tree = LinkedTree();
    c.change(tree);
    const SearchOutcome outcome = SearchFiles(tree, "R", EndsInTxt, true);
    EXPECT_EQ(outcome.error, c.error) << c.what;
    EXPECT_EQ(outcome.paths.Size(), c.found) << c.what;
  }
}

// A generated tree: directories D0 (the root) .. Dn, each below an earlier one, with files and
// links to any directory. The reference walks it recursively by the rule in its plainest form.
struct GeneratedTree {
  FakeTree tree;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> children;  // links: name -> target
  std::map<std::string, std::vector<std::string>> files;
};

// Larger trees with failing listings, for comparing walks with each other rather than with the
// reference (which knows no failures).
struct Spoiling {
  int mostDirectories = 6;
  bool failures = false;
};

GeneratedTree Generate(std::mt19937& random, Spoiling spoiling = {}) {
  GeneratedTree g;
  const int directories = 1 + static_cast<int>(random() % spoiling.mostDirectories);
  std::vector<std::string> paths{"R"};
  for (int i = 1; i < directories; ++i) {
    const std::string parent = paths[random() % paths.size()];
    const std::string name = "d" + std::to_string(i);
    g.children[parent].push_back({name, ""});
    paths.push_back(parent + "\\" + name);
  }
  const int links = static_cast<int>(random() % 4);
  for (int i = 0; i < links; ++i) {
    const std::string holder = paths[random() % paths.size()];
    const std::string name = "l" + std::to_string(i);
    const std::string target = paths[random() % paths.size()];
    g.children[holder].push_back({name, target});
    g.tree.links[holder + "\\" + name] = target;
  }
  for (const std::string& path : paths) {
    g.files[path] = {"f" + std::to_string(random() % 3) + ".txt"};
    std::vector<DirectoryEntry> entries{{g.files[path][0].c_str(), false}};
    for (const auto& [name, target] : g.children[path])
      entries.push_back(DirectoryEntry{name.c_str(), true, !target.empty()});
    g.tree.listings[path] = Dir(std::move(entries));
    if (spoiling.failures && random() % 8 == 0) {
      FakeTree::Listing& listing = g.tree.listings[path];
      listing.error = random() % 2 ? 5 : 59;
      listing.errorAfter = static_cast<std::uint32_t>(random() % (listing.entries.size() + 1));
    }
    if (spoiling.failures && random() % 16 == 0) {  // a link into nothing
      g.tree.listings[path].entries.push_back(Link("gone"));
      g.tree.links[path + "\\gone"] = "R\\nowhere";
    }
  }
  return g;
}

// Recursion over the directory the path resolves to; ancestors holds the resolved directories
// from the root down.
void ReferenceWalk(const GeneratedTree& g, const std::string& path, const std::string& resolved,
                   std::vector<std::string>& ancestors, std::vector<std::string>& found) {
  for (const std::string& file : g.files.at(resolved)) found.push_back(path + "\\" + file);
  ancestors.push_back(resolved);
  if (const auto children = g.children.find(resolved); children != g.children.end()) {
    for (const auto& [name, target] : children->second) {
      const std::string next = target.empty() ? resolved + "\\" + name : target;
      if (!target.empty() && std::find(ancestors.begin(), ancestors.end(), next) != ancestors.end()) continue;
      ReferenceWalk(g, path + "\\" + name, next, ancestors, found);
    }
  }
  ancestors.pop_back();
}

TEST(SearchFiles, AgreesWithARecursiveReferenceOnGeneratedLinkedTrees) {
  std::mt19937 random(20261225);
  for (int round = 0; round < 2000; ++round) {
    GeneratedTree g = Generate(random);
    std::vector<std::string> ancestors, expected;
    ReferenceWalk(g, "R", "R", ancestors, expected);
    std::sort(expected.begin(), expected.end());
    const SearchOutcome outcome = SearchFiles(g.tree, "R", EndsInTxt, true);
    ASSERT_EQ(outcome.error, 0u) << "round " << round;
    ASSERT_EQ(outcome.paths.Strings(), expected) << "round " << round;
  }
}

// What a walk showed its caller: the outcome, and every name the matcher was asked about, in
// order, and on which thread.
struct Observed {
  SearchOutcome outcome;
  std::vector<std::string> asked;
  std::vector<std::string> identified;
  bool matcherOnCallersThread = true;
};

Observed Walk(FakeTree tree, unsigned threads) {
  Observed seen;
  const std::thread::id caller = std::this_thread::get_id();
  seen.outcome = SearchFilesOnThreads(
      tree, "R",
      [&](std::string_view name) {
        seen.asked.emplace_back(name);
        seen.matcherOnCallersThread = seen.matcherOnCallersThread && std::this_thread::get_id() == caller;
        return EndsInTxt(name) || name.size() % 2 == 0;
      },
      true, threads);
  seen.identified = tree.identified;
  return seen;
}

TEST(SearchFilesOnThreads, ShowsWhatTheOneThreadWalkShowsOnGeneratedTreesWithFailures) {
  std::mt19937 random(19);
  int failed = 0;
  for (int round = 0; round < 400; ++round) {
    GeneratedTree g = Generate(random, Spoiling{40, true});
    // Listings finish in an order of their own: some directories take a while.
    for (const auto& [path, listing] : g.tree.listings)
      if (random() % 4 == 0) g.tree.delayMicroseconds[path] = static_cast<int>(random() % 300);
    const Observed alone = Walk(g.tree, 1);
    failed += alone.outcome.error != 0;
    for (unsigned threads : {2u, 3u, 8u}) {
      const Observed together = Walk(g.tree, threads);
      ASSERT_EQ(together.outcome.error, alone.outcome.error) << "round " << round << ", " << threads << " threads";
      ASSERT_EQ(together.outcome.paths.Strings(), alone.outcome.paths.Strings())
          << "round " << round << ", " << threads << " threads";
      // The matcher runs on the caller's thread, asked about the same names in the same order,
      // and the same links are identified: nothing of the walk's order changes.
      ASSERT_EQ(together.asked, alone.asked) << "round " << round << ", " << threads << " threads";
      ASSERT_EQ(together.identified, alone.identified) << "round " << round << ", " << threads << " threads";
      ASSERT_TRUE(together.matcherOnCallersThread) << "round " << round;
    }
  }
  EXPECT_GT(failed, 40);  // the generated trees fail often enough to compare failures
  EXPECT_LT(failed, 360);
}

TEST(SearchFilesOnThreads, ListsAheadOnlyWhenRecursing) {
  FakeTree tree = SampleTree();
  const SearchOutcome outcome = SearchFilesOnThreads(tree, "R", EndsInTxt, false, 8);
  EXPECT_EQ(outcome.paths.Strings(), (std::vector<std::string>{"R\\a.txt", "R\\b.txt"}));
  EXPECT_EQ(tree.listed, (std::vector<std::string>{"R"}));
}

TEST(SearchFilesOnThreads, NeverListsAheadThroughALink) {
  FakeTree tree = LinkedTree();
  tree.unidentifiable.insert("R");  // the walk cannot see the loops; reading ahead must not run round them either
  const Observed alone = Walk(tree, 1);
  const Observed together = Walk(tree, 8);
  EXPECT_EQ(together.outcome.error, alone.outcome.error);
  EXPECT_EQ(alone.outcome.error, 1921u);
}

TEST(SearchFilesOnThreads, ThisMachineGetsOneThreadPerProcessorWithinTheLimit) {
  const unsigned threads = ListingThreadsForThisMachine();
  EXPECT_GE(threads, 1u);
  EXPECT_LE(threads, kMostListingThreads);
}

}  // namespace
}  // namespace calvix::files
