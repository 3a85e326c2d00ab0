#pragma once
// Directory listings read ahead on a few threads for a recursive search. The walk itself stays
// the one-thread last-in-first-out walk of SearchFiles, with its matcher on the caller's thread:
// it only finds most listings done already when it asks for them. So it meets the same entries
// in the same order, identifies the same links and stops at the same failure as without the
// threads, whatever order the threads happen to finish in.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "files/FileLimits.h"
#include "files/FileSearch.h"

namespace calvix::files {

// How many threads list directories for a search on this machine, the walk's own among them:
// one per processor, at most kMostListingThreads.
unsigned ListingThreadsForThisMachine();

// Wraps a lister whose List may be called from several threads at once. Of every directory
// listed, the plain subdirectories are queued to be listed ahead, kept in the order the walk
// will ask for them. The walk lists a directory itself when no thread has started on it; a
// thread takes the second directory still queued, so that the walk lists the first meanwhile
// instead of waiting for it, and what is read ahead is taken soon. What the threads hold for the
// walk stays within mostBytesAhead, counted by HeldBytes: a listing that would go beyond it is
// dropped, and left to the walk. Links are never followed ahead, they are listed when the walk
// asks, so that reading ahead cannot run round a loop the walk would not enter. Identify goes
// straight to the wrapped lister on the walk's thread. Each thread lists through the wrapped
// lister's AsCallingThread. A thread that runs out of memory stops, and the walk's next List (or
// ThrowIfAThreadFailed) throws std::bad_alloc on the walk's thread. The threads end, unfinished
// listings dropped, when the object goes.
class ListingPrefetch final : public DirectoryLister {
 public:
  ListingPrefetch(DirectoryLister& lister, unsigned threads, std::size_t mostBytesAhead = kReadAheadMaxBytes);
  ~ListingPrefetch() override;
  ListingPrefetch(const ListingPrefetch&) = delete;
  ListingPrefetch& operator=(const ListingPrefetch&) = delete;

  std::uint32_t List(const std::string& directory, const std::function<void(const DirectoryEntry&)>& onEntry) override;
  std::optional<DirectoryIdentity> Identify(const std::string& directory) override;
  bool AsCallingThread(const std::function<void()>& work) override { return lister_.AsCallingThread(work); }

  // Throws std::bad_alloc when a listing thread has run out of memory.
  void ThrowIfAThreadFailed();

  // What an entry of a directory read ahead counts against the bound.
  static std::size_t HeldBytes(std::string_view name) { return name.size() + kReadAheadEntryBytes; }

 private:
  struct Entry {
    std::string name;
    bool isDirectory = false;
    bool isLink = false;
  };
  struct Listing {
    std::vector<Entry> entries;
    std::uint32_t error = 0;
    std::size_t bytes = 0;  // counted by HeldBytes
  };
  enum class State { Queued, Running, Done };
  struct Slot;
  using Order = std::list<Slot*>;
  struct Slot {
    const std::string* path = nullptr;  // the key of the slot
    State state = State::Queued;
    Listing listing;
    Order::iterator place;  // in order_
  };

  void Work() noexcept;
  void ListAhead();
  Slot* NextToListAhead();
  // Queues the plain subdirectories of a directory that listed whole, in the walk's order, in
  // front of `before`, waking a thread for each. Called under the lock.
  void QueueBelow(const std::string& directory, const std::vector<Entry>& entries, Order::iterator before);
  void Forget(Slot& slot);  // under the lock
  void Fail() noexcept;

  DirectoryLister& lister_;
  const std::size_t mostBytesAhead_;
  std::mutex lock_;
  std::condition_variable queued_;  // the threads wait here for directories to list, or room for them
  std::condition_variable listed_;  // the walk waits here for a listing a thread has begun
  std::unordered_map<std::string, Slot> slots_;
  Order order_;  // the directories queued or read ahead, the walk's next first
  // Of the listings read ahead and being read ahead: a thread adds each entry as it lists it.
  std::atomic<std::size_t> heldBytes_{0};
  std::atomic<bool> failed_{false};
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// SearchFiles with `threads` threads listing, the caller's among them (threads - 1 list ahead);
// 1, and any search without recursion, is the one-thread walk alone.
SearchOutcome SearchFilesOnThreads(DirectoryLister& lister, const std::string& root,
                                   const std::function<bool(std::string_view)>& matches, bool recurse, unsigned threads,
                                   MatchMemory& memory = HeapMatchMemory());

}  // namespace calvix::files
