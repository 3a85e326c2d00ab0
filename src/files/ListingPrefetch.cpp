/*
 * Lists directories on worker threads and hands the results to a single walk through List. A path
 * gets a slot when queued; a worker moves it from Queued to Running to Done, and List erases it on
 * taking the result. The slots, the queue and the stop flag are shared under lock_, which is
 * released around calls to the wrapped lister and to the walk's callback.
 */
#include "files/ListingPrefetch.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "files/FileLimits.h"

namespace calvix::files {

namespace {
// Taken as a subdirectory, "." would lead back to its own directory under an ever longer path.
bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }
}  // namespace

unsigned ListingThreadsForThisMachine() {
  // This may be 0 when the count is unknown; the clamp then gives 1, the walk alone.
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(processors, 1u, kMostListingThreads);
}

ListingPrefetch::ListingPrefetch(DirectoryLister& lister, unsigned threads) : lister_(lister) {
  // A thread the system refuses leaves fewer to list ahead; with none the walk lists alone.
  for (unsigned i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

ListingPrefetch::~ListingPrefetch() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock, so that a worker cannot miss the wake-up between testing the flag and
    // going to sleep.
    stopping_ = true;
  }
  queued_.notify_all();
  // A worker in the middle of a listing finishes it first, so the wrapped lister must still be
  // alive here.
  for (std::thread& thread : threads_) thread.join();
}

std::optional<DirectoryIdentity> ListingPrefetch::Identify(const std::string& directory) {
  return lister_.Identify(directory);
}

std::vector<std::string> ListingPrefetch::PlainSubdirectories(const Listing& listing) {
  std::vector<std::string> names;
  if (listing.error != 0) return names;  // the walk stops there: nothing below it is asked for
  for (const Entry& entry : listing.entries)
    if (entry.isDirectory && !entry.isLink && !IsDotEntry(entry.name)) names.push_back(entry.name);
  return names;
}

void ListingPrefetch::QueueBelow(const std::string& directory, const std::vector<std::string>& subdirectories) {
  if (threads_.empty() || stopping_) return;
  std::size_t added = 0;
  for (const std::string& name : subdirectories) {
    std::string path = directory + "\\" + name;
    // The path text is the key List looks up; one that already has a slot is not queued twice.
    if (!slots_.try_emplace(path).second) continue;
    queue_.push_back(std::move(path));
    ++added;
  }
  // With 3 threads, 2 new paths wake one thread each, while 3 or more wake them all.
  if (added >= threads_.size()) {
    queued_.notify_all();
  } else {
    for (; added > 0; --added) queued_.notify_one();
  }
}

void ListingPrefetch::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    queued_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const std::string path = std::move(queue_.front());
    queue_.pop_front();
    const auto slot = slots_.find(path);
    // The walk erases a Queued slot to list it itself but leaves the path in the queue.
    if (slot == slots_.end() || slot->second.state != State::Queued) continue;
    slot->second.state = State::Running;
    hold.unlock();
    Listing listing;
    bool listed = true;
    try {
      listing.error = lister_.List(path, [&](const DirectoryEntry& entry) {
        listing.entries.push_back(Entry{std::string(entry.name), entry.isDirectory, entry.isLink});
      });
    } catch (const std::bad_alloc&) {
      listed = false;  // the walk lists it itself when it comes to it
    }
    hold.lock();
    // Looked up afresh, since inserts made while the lock was released may have rehashed the map.
    // The slot is still there: List erases only Queued or Done ones.
    const auto done = slots_.find(path);
    if (!listed) {
      slots_.erase(done);
    } else {
      // Taken before the listing is moved away.
      const std::vector<std::string> below = PlainSubdirectories(listing);
      done->second.listing = std::move(listing);
      done->second.state = State::Done;
      QueueBelow(path, below);
    }
    listed_.notify_all();  // only the walk waits for listings
  }
}

std::uint32_t ListingPrefetch::List(const std::string& directory,
                                    const std::function<void(const DirectoryEntry&)>& onEntry) {
  std::unique_lock<std::mutex> hold(lock_);
  auto slot = slots_.find(directory);
  if (slot != slots_.end() && slot->second.state == State::Queued) {
    slots_.erase(slot);  // not started yet: listed here, at once
    slot = slots_.end();
  }
  if (slot == slots_.end()) {
    hold.unlock();
    Listing own;
    own.error = lister_.List(directory, [&](const DirectoryEntry& entry) {
      // Only what QueueBelow needs is kept, as onEntry gets each entry directly.
      if (entry.isDirectory && !entry.isLink && !IsDotEntry(entry.name))
        own.entries.push_back(Entry{std::string(entry.name), true, false});
      onEntry(entry);
    });
    const std::vector<std::string> below = PlainSubdirectories(own);
    hold.lock();
    QueueBelow(directory, below);
    return own.error;
  }
  listed_.wait(hold, [&] {
    slot = slots_.find(directory);
    return slot == slots_.end() || slot->second.state == State::Done;
  });
  if (slot == slots_.end()) {  // its thread ran out of memory: listed here after all
    // List locks again, and the mutex is not recursive.
    hold.unlock();
    return List(directory, onEntry);
  }
  const Listing listing = std::move(slot->second.listing);
  slots_.erase(slot);
  hold.unlock();
  // Entries read before a failure are still delivered, ahead of the error.
  for (const Entry& entry : listing.entries) onEntry(DirectoryEntry{entry.name, entry.isDirectory, entry.isLink});
  return listing.error;
}

SearchOutcome SearchFilesOnThreads(DirectoryLister& lister, const std::string& root,
                                   const std::function<bool(std::string_view)>& matches, bool recurse,
                                   unsigned threads) {
  if (!recurse || threads <= 1) return SearchFiles(lister, root, matches, recurse);
  // With threads at 4, 3 list ahead; they are joined on return.
  ListingPrefetch ahead(lister, threads - 1);
  return SearchFiles(ahead, root, matches, recurse);
}

}  // namespace calvix::files
