// The listing threads of a recursive search: what they hold for the walk, what they do when
// memory runs out, and the view of the file system they list with.
#include "files/ListingPrefetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "files/FileLimits.h"

// Allocation failure on the listing threads: once armed, the n-th allocation made on a thread
// that has listed a directory for a walk on another thread fails.
namespace {
thread_local bool allocationsMayFail = false;
std::atomic<long> allocationsUntilFailure{0};

void* Allocate(std::size_t size) {
  if (allocationsMayFail && allocationsUntilFailure.load() > 0 && --allocationsUntilFailure == 0)
    throw std::bad_alloc();
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace calvix::files {
namespace {

// Keeps the calling thread busy for a while; sleeping is too coarse on some systems (Wine sleeps
// whole milliseconds or not at all).
void Busy(std::chrono::microseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) std::this_thread::yield();
}

// A tree in memory without links, read by any number of threads at once.
class MemoryTree : public DirectoryLister {
 public:
  struct Stored {
    std::string name;
    bool isDirectory = false;
  };
  std::unordered_map<std::string, std::vector<Stored>> directories;
  std::thread::id walker = std::this_thread::get_id();
  std::chrono::microseconds walkerDelay{0};  // before each listing on the walker's thread

  void Add(const std::string& path, int files, std::size_t nameBytes) {
    std::vector<Stored>& entries = directories[path];
    entries.insert(entries.begin(), {{".", true}, {"..", true}});
    for (int f = 0; f < files; ++f) {
      std::string name = path + "#" + std::to_string(f);
      for (char& c : name)
        if (c == '\\') c = '_';
      name.resize(std::max(name.size(), nameBytes), 'x');
      entries.push_back({name, false});
    }
    const std::size_t cut = path.rfind('\\');
    if (cut != std::string::npos) directories[path.substr(0, cut)].push_back({path.substr(cut + 1), true});
  }

  std::uint32_t List(const std::string& directory, const std::function<void(const DirectoryEntry&)>& onEntry) override {
    Listed(directory);
    if (std::this_thread::get_id() == walker) Busy(walkerDelay);
    const auto found = directories.find(directory);
    if (found == directories.end()) return 3;
    for (const Stored& entry : found->second) onEntry(DirectoryEntry{entry.name, entry.isDirectory});
    return 0;
  }
  std::optional<DirectoryIdentity> Identify(const std::string&) override { return std::nullopt; }

  std::size_t HeldBytesOf(const std::string& directory) const {
    std::size_t bytes = 0;
    for (const Stored& entry : directories.at(directory)) bytes += ListingPrefetch::HeldBytes(entry.name);
    return bytes;
  }
  std::size_t AllBytes() const {
    std::size_t bytes = 0;
    for (const auto& [path, entries] : directories) bytes += HeldBytesOf(path);
    return bytes;
  }

 protected:
  virtual void Listed(const std::string&) {
    if (std::this_thread::get_id() != walker) allocationsMayFail = true;
  }
};

// Wide: one directory with thousands below it. Deep: a chain hundreds of levels down, each level
// with a few more directories beside it, which the walk comes back to only at the end.
MemoryTree WideTree() {
  MemoryTree tree;
  tree.Add("R", 2, 100);
  for (int d = 0; d < 3000; ++d) tree.Add("R\\w" + std::to_string(d), 8, 100);
  return tree;
}
MemoryTree DeepTree() {
  MemoryTree tree;
  std::string level = "R";
  tree.Add(level, 2, 100);
  for (int depth = 0; depth < 500; ++depth) {
    for (int side = 0; side < 3; ++side) tree.Add(level + "\\s" + std::to_string(side), 10, 100);
    level += "\\n";
    tree.Add(level, 2, 100);
  }
  return tree;
}

// Watches what the listing threads hold for the walk: a directory counts from when a thread
// has listed it whole until the walk asks for it, unless the thread dropped it (the walk then
// lists it itself). The walk is slowed down, so that the threads can run ahead of it.
class ReadAheadWatch final : public MemoryTree {
 public:
  explicit ReadAheadWatch(MemoryTree tree) : MemoryTree(std::move(tree)) {}

  // Between the walk and the read-ahead: notes each directory the walk asks for.
  class WalkSide final : public DirectoryLister {
   public:
    WalkSide(ReadAheadWatch& watch, DirectoryLister& ahead) : watch_(watch), ahead_(ahead) {}
    std::uint32_t List(const std::string& directory,
                       const std::function<void(const DirectoryEntry&)>& onEntry) override {
      watch_.Note(directory, Event::Asked);
      Busy(std::chrono::microseconds(30));
      return ahead_.List(directory, onEntry);
    }
    std::optional<DirectoryIdentity> Identify(const std::string& directory) override {
      return ahead_.Identify(directory);
    }

   private:
    ReadAheadWatch& watch_;
    DirectoryLister& ahead_;
  };

  std::uint32_t List(const std::string& directory, const std::function<void(const DirectoryEntry&)>& onEntry) override {
    const std::uint32_t error = MemoryTree::List(directory, onEntry);
    if (std::this_thread::get_id() != walker) Note(directory, Event::ListedAhead);
    return error;
  }

  // The most the threads held at once, in HeldBytes.
  std::size_t PeakHeld() const {
    std::set<std::string> listedByTheWalk;
    for (const auto& [event, directory] : events_)
      if (event == Event::ListedByTheWalk) listedByTheWalk.insert(directory);
    std::set<std::string> held, asked;
    std::size_t bytes = 0, peak = 0;
    for (const auto& [event, directory] : events_) {
      // A listing the walk was waiting for already is handed over as soon as it is done.
      if (event == Event::ListedAhead && !listedByTheWalk.count(directory) && !asked.count(directory)) {
        held.insert(directory);
        bytes += HeldBytesOf(directory);
      } else if (event == Event::Asked) {
        asked.insert(directory);
        if (held.erase(directory)) bytes -= HeldBytesOf(directory);
      }
      peak = std::max(peak, bytes);
    }
    return peak;
  }
  std::size_t ListedAhead() const {
    std::size_t count = 0;
    for (const auto& [event, directory] : events_) count += event == Event::ListedAhead;
    return count;
  }

 private:
  enum class Event { Asked, ListedAhead, ListedByTheWalk };
  void Listed(const std::string& directory) override {
    if (std::this_thread::get_id() == walker) Note(directory, Event::ListedByTheWalk);
  }
  void Note(const std::string& directory, Event event) {
    const std::lock_guard<std::mutex> hold(mutex_);
    events_.emplace_back(event, directory);
  }

  std::mutex mutex_;
  std::vector<std::pair<Event, std::string>> events_;
};

bool AnyName(std::string_view) { return true; }

TEST(ListingPrefetch, HoldsNoMoreThanTheBoundAheadOfTheWalkOnAWideAndADeepTree) {
  struct {
    const char* what;
    MemoryTree tree;
  } cases[] = {{"wide", WideTree()}, {"deep", DeepTree()}};
  for (auto& c : cases) {
    ASSERT_GT(c.tree.AllBytes(), 3 * kReadAheadMaxBytes) << c.what;  // so that the bound matters
    const SearchOutcome alone = SearchFiles(c.tree, "R", AnyName, true);
    for (unsigned threads : {2u, 4u}) {
      ReadAheadWatch watch(c.tree);
      SearchOutcome outcome;
      {
        ListingPrefetch ahead(watch, threads - 1);
        ReadAheadWatch::WalkSide walk(watch, ahead);
        outcome = SearchFiles(walk, "R", AnyName, true);
      }
      EXPECT_EQ(outcome.error, alone.error) << c.what;
      EXPECT_EQ(outcome.paths.Strings(), alone.paths.Strings()) << c.what;
      EXPECT_GT(watch.ListedAhead(), c.tree.directories.size() / 10) << c.what << ", " << threads << " threads";
      EXPECT_LE(watch.PeakHeld(), kReadAheadMaxBytes) << c.what << ", " << threads << " threads";
    }
  }
}

TEST(ListingPrefetch, ALargerListingThanTheBoundIsLeftToTheWalk) {
  MemoryTree tree;
  tree.Add("R", 1, 10);
  tree.Add("R\\small", 3, 10);
  tree.Add("R\\large", 20, 100);  // about 3 KiB
  tree.Add("R\\last", 3, 10);
  const SearchOutcome alone = SearchFiles(tree, "R", AnyName, true);
  ReadAheadWatch watch(tree);
  SearchOutcome outcome;
  {
    ListingPrefetch ahead(watch, 1, 1024);
    ReadAheadWatch::WalkSide walk(watch, ahead);
    outcome = SearchFiles(walk, "R", AnyName, true);
  }
  EXPECT_EQ(outcome.paths.Strings(), alone.paths.Strings());
  EXPECT_LE(watch.PeakHeld(), 1024u);
}

// Each n-th allocation on the listing thread fails in turn, whatever it was for: the listing,
// the paths below it, the queue. The search then fails with std::bad_alloc on the caller's
// thread, never ending the process or waiting for ever; or, when the thread needed fewer
// allocations, it finds what the one-thread walk finds.
TEST(ListingPrefetch, AListingThreadOutOfMemoryFailsTheSearchOnTheCallersThread) {
  MemoryTree tree;
  tree.Add("R", 2, 10);
  for (int top = 0; top < 6; ++top) {
    const std::string path = "R\\t" + std::to_string(top);
    tree.Add(path, 3, 30);
    for (int sub = 0; sub < 4; ++sub) tree.Add(path + "\\s" + std::to_string(sub), 3, 30);
  }
  const SearchOutcome alone = SearchFiles(tree, "R", AnyName, true);
  tree.walkerDelay = std::chrono::microseconds(300);  // so that the thread lists most of the tree
  int failed = 0;
  for (long n = 1; n <= 400; ++n) {
    allocationsUntilFailure = n;
    try {
      const SearchOutcome outcome = SearchFilesOnThreads(tree, "R", AnyName, true, 2);
      EXPECT_EQ(outcome.paths.Strings(), alone.paths.Strings()) << n;
    } catch (const std::bad_alloc&) {
      ++failed;
    }
    allocationsUntilFailure = 0;
  }
  EXPECT_GT(failed, 40);  // the thread's failures reached the caller for many different allocations
}

// Memory that refuses everything once `limit` bytes are live, noting how many names the walk had
// judged when it first refused.
class LimitedMemory final : public MatchMemory {
 public:
  LimitedMemory(std::size_t limit, const std::atomic<int>& judged) : limit_(limit), judged_(judged) {}
  int judgedAtFirstRefusal = -1;

  void* Allocate(std::size_t bytes) noexcept override {
    if (bytes > limit_ - live_) {
      if (judgedAtFirstRefusal < 0) judgedAtFirstRefusal = judged_;
      return nullptr;
    }
    live_ += bytes;
    void* block = std::malloc(bytes);
    sizes_[block] = bytes;
    return block;
  }
  void Free(void* block) noexcept override {
    live_ -= sizes_[block];
    sizes_.erase(block);
    std::free(block);
  }
  std::size_t HandedOverBytes(std::size_t pathBytes) const noexcept override { return 4 * pathBytes; }

 private:
  const std::size_t limit_;
  const std::atomic<int>& judged_;
  std::size_t live_ = 0;
  std::unordered_map<void*, std::size_t> sizes_;
};

// The first match whose handed-over form cannot be had ends the walk at once, with or without
// listing threads: no name is judged after it, and the result fails long before the walk would
// have ended.
TEST(ListingPrefetch, AMatchThatCannotBeKeptEndsTheWalkAtOnce) {
  MemoryTree tree;
  tree.Add("R", 0, 10);
  for (int d = 0; d < 40; ++d) tree.Add("R\\d" + std::to_string(d), 50, 100);  // 2,000 matches of about 100 bytes
  for (unsigned threads : {1u, 2u}) {
    std::atomic<int> judged{0};
    LimitedMemory memory(20 * MatchList::kBlockBytes, judged);  // room for the strings of about 1,600
    const auto counted = [&judged](std::string_view) {
      ++judged;
      return true;
    };
    EXPECT_THROW(SearchFilesOnThreads(tree, "R", counted, true, threads, memory), std::bad_alloc) << threads;
    EXPECT_EQ(judged, memory.judgedAtFirstRefusal) << threads;
    EXPECT_LT(judged, 1700) << threads;
  }
}

// A lister that knows which threads see the file system as the caller does: those inside its
// AsCallingThread, and the caller itself.
class ViewedTree final : public MemoryTree {
 public:
  bool refuse = false;
  std::atomic<int> outsideTheView{0};
  std::atomic<int> listedAhead{0};

  bool AsCallingThread(const std::function<void()>& work) override {
    if (refuse) return false;
    inView_ = true;
    work();
    inView_ = false;
    return true;
  }

 private:
  static thread_local bool inView_;
  void Listed(const std::string&) override {
    if (std::this_thread::get_id() == walker) return;
    ++listedAhead;
    if (!inView_) ++outsideTheView;
  }
};
thread_local bool ViewedTree::inView_ = false;

TEST(ListingPrefetch, ListsAheadOnlyWithTheCallersViewOfTheFileSystem) {
  for (bool refuse : {false, true}) {
    ViewedTree tree;
    tree.refuse = refuse;
    tree.Add("R", 1, 10);
    for (int d = 0; d < 200; ++d) tree.Add("R\\d" + std::to_string(d), 2, 10);
    const SearchOutcome alone = SearchFiles(tree, "R", AnyName, true);
    tree.walkerDelay = std::chrono::microseconds(1000);  // so that the threads list ahead on a busy machine
    const SearchOutcome outcome = SearchFilesOnThreads(tree, "R", AnyName, true, 4);
    EXPECT_EQ(outcome.paths.Strings(), alone.paths.Strings()) << refuse;
    EXPECT_EQ(tree.outsideTheView, 0) << refuse;
    if (refuse) {
      EXPECT_EQ(tree.listedAhead, 0);  // a thread that cannot take the view lists nothing
    } else {
      EXPECT_GT(tree.listedAhead, 0);
    }
  }
}

}  // namespace
}  // namespace calvix::files
