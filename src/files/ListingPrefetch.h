#pragma once
// Directory listings read ahead on a few threads for a recursive search. The walk itself stays
// the one-thread last-in-first-out walk of SearchFiles, with its matcher on the caller's thread:
// it only finds most listings done already when it asks for them. So it meets the same entries
// in the same order, identifies the same links and stops at the same failure as without the
// threads, whatever order the threads happen to finish in.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "files/FileSearch.h"

namespace calvix::files {

// How many threads list directories for a search on this machine, the walk's own among them:
// one per processor, at most kMostListingThreads.
unsigned ListingThreadsForThisMachine();

// Wraps a lister whose List may be called from several threads at once. Of every directory
// listed, the plain subdirectories are queued to be listed ahead. The walk takes the newest
// first and lists a directory itself when no thread has started on it; the threads take the
// oldest, the ones the walk reaches last, so that the walk and the threads rarely want the same
// directory. Links are never followed ahead, they are listed when the walk asks, so that
// reading ahead cannot run round a loop the walk would not enter. Identify goes straight to the
// wrapped lister on the walk's thread. The threads end, unfinished listings dropped, when the
// object goes.
class ListingPrefetch final : public DirectoryLister {
 public:
  ListingPrefetch(DirectoryLister& lister, unsigned threads);
  ~ListingPrefetch() override;
  ListingPrefetch(const ListingPrefetch&) = delete;
  ListingPrefetch& operator=(const ListingPrefetch&) = delete;

  std::uint32_t List(const std::string& directory, const std::function<void(const DirectoryEntry&)>& onEntry) override;
  std::optional<DirectoryIdentity> Identify(const std::string& directory) override;

 private:
  struct Entry {
    std::string name;
    bool isDirectory = false;
    bool isLink = false;
  };
  struct Listing {
    std::vector<Entry> entries;
    std::uint32_t error = 0;
  };
  enum class State { Queued, Running, Done };
  struct Slot {
    State state = State::Queued;
    Listing listing;
  };

  void Work();
  // Queues the plain subdirectories of a directory that listed whole, waking a thread for each.
  // Called under the lock.
  void QueueBelow(const std::string& directory, const std::vector<std::string>& subdirectories);
  static std::vector<std::string> PlainSubdirectories(const Listing& listing);

  DirectoryLister& lister_;
  std::mutex lock_;
  std::condition_variable queued_;  // the threads wait here for directories to list
  std::condition_variable listed_;  // the walk waits here for a listing a thread has begun
  std::unordered_map<std::string, Slot> slots_;
  std::deque<std::string> queue_;  // oldest first; a path whose slot is gone or taken is skipped
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// SearchFiles with `threads` threads listing, the caller's among them (threads - 1 list ahead);
// 1, and any search without recursion, is the one-thread walk alone.
SearchOutcome SearchFilesOnThreads(DirectoryLister& lister, const std::string& root,
                                   const std::function<bool(std::string_view)>& matches, bool recurse,
                                   unsigned threads);

}  // namespace calvix::files
