#include "files/ListingPrefetch.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>

#include "platform/Invariant.h"

namespace calvix::files {

namespace {
bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

bool IsPlainSubdirectory(bool isDirectory, bool isLink, std::string_view name) {
  return isDirectory && !isLink && !IsDotEntry(name);
}

// Thrown through the wrapped lister to break off a listing that outgrows the bound.
struct BeyondTheBound {};
}  // namespace

unsigned ListingThreadsForThisMachine() {
  // This may be 0 when the count is unknown; the clamp then gives 1, the walk alone.
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(processors, 1u, kMostListingThreads);
}

ListingPrefetch::ListingPrefetch(DirectoryLister& lister, unsigned threads, std::size_t mostBytesAhead)
    : lister_(lister), mostBytesAhead_(mostBytesAhead) {
  static_assert(sizeof(Entry) <= kReadAheadEntryBytes, "an entry read ahead costs more than it is counted");
  // Some thread libraries make a lock ready on its first use, which can fail for want of memory:
  // that happens here, on the caller's thread, before any thread depends on the lock.
  { const std::lock_guard<std::mutex> ready(lock_); }
  // A thread the system refuses leaves fewer to list ahead; with none the walk lists alone.
  try {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  } catch (...) {}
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

void ListingPrefetch::ThrowIfAThreadFailed() {
  if (failed_) throw std::bad_alloc();
}

void ListingPrefetch::Forget(Slot& slot) {
  order_.erase(slot.place);
  slots_.erase(*slot.path);
}

void ListingPrefetch::QueueBelow(const std::string& directory, const std::vector<Entry>& entries,
                                 Order::iterator before) {
  if (threads_.empty() || stopping_) return;
  std::size_t added = 0;
  // The walk takes the subdirectories of a directory in the reverse of their listing order.
  for (const Entry& entry : entries) {
    if (!IsPlainSubdirectory(entry.isDirectory, entry.isLink, entry.name)) continue;
    const auto [made, fresh] = slots_.try_emplace(directory + "\\" + entry.name);
    if (!fresh) continue;
    Slot& slot = made->second;
    slot.path = &made->first;
    try {
      slot.place = order_.insert(before, &slot);
    } catch (...) {
      slots_.erase(made);
      throw;
    }
    before = slot.place;
    ++added;
  }
  if (added >= threads_.size()) {
    queued_.notify_all();
  } else {
    for (; added > 0; --added) queued_.notify_one();
  }
}

// The second directory still queued in the walk's order. The walk takes the listings done before
// it at once and lists the first itself, while this one is being listed: taking the first would
// have the walk wait for it with nothing to do. Nothing is started while more than half the bound
// is held, so that a listing of common size fits in what is left rather than being started and
// dropped again and again.
ListingPrefetch::Slot* ListingPrefetch::NextToListAhead() {
  if (heldBytes_ > mostBytesAhead_ / 2) return nullptr;
  bool firstPassed = false;
  for (Slot* slot : order_) {
    if (slot->state != State::Queued) continue;
    if (firstPassed) return slot;
    firstPassed = true;
  }
  return nullptr;
}

void ListingPrefetch::Work() noexcept {
  // The runtime makes a thread's exception state when the thread first throws, and ends the
  // process when it finds no memory for it then. Made now, a failure later can be thrown and
  // caught. (The state is this thread's own; on the caller's thread it exists already.)
  if (std::uncaught_exceptions() != 0) return;
  try {
    // A thread that cannot see the file system as the caller does lists nothing.
    lister_.AsCallingThread([this] { ListAhead(); });
  } catch (...) {
    Fail();
  }
}

void ListingPrefetch::Fail() noexcept {
  failed_ = true;
  try {
    const std::lock_guard<std::mutex> hold(lock_);  // so that no waiter misses the news
  } catch (...) {}
  listed_.notify_all();
  queued_.notify_all();
}

void ListingPrefetch::ListAhead() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    Slot* slot = nullptr;
    queued_.wait(hold, [&] { return stopping_ || failed_ || (slot = NextToListAhead()) != nullptr; });
    if (stopping_ || failed_) return;
    // A running slot is left alone by the walk, so its key stays put while it is listed.
    slot->state = State::Running;
    const std::string& path = *slot->path;
    hold.unlock();
    Listing listing;
    bool whole = true;
    try {
      listing.error = lister_.List(path, [&](const DirectoryEntry& entry) {
        const std::size_t bytes = HeldBytes(entry.name);
        listing.bytes += bytes;
        if (heldBytes_.fetch_add(bytes) + bytes > mostBytesAhead_) throw BeyondTheBound{};
        listing.entries.push_back(Entry{std::string(entry.name), entry.isDirectory, entry.isLink});
      });
    } catch (const BeyondTheBound&) {
      whole = false;
    }
    hold.lock();
    if (!whole) {
      heldBytes_ -= listing.bytes;
      Forget(*slot);  // the walk lists it itself when it comes to it
      queued_.notify_all();
    } else {
      CALVIX_ASSERT(listing.bytes <= mostBytesAhead_);  // one that outgrew the bound is never kept
      if (listing.error == 0) QueueBelow(path, listing.entries, std::next(slot->place));
      slot->listing = std::move(listing);
      slot->state = State::Done;
    }
    listed_.notify_all();  // only the walk waits for listings
  }
}

std::uint32_t ListingPrefetch::List(const std::string& directory,
                                    const std::function<void(const DirectoryEntry&)>& onEntry) {
  std::unique_lock<std::mutex> hold(lock_);
  ThrowIfAThreadFailed();
  auto found = slots_.find(directory);
  if (found != slots_.end() && found->second.state == State::Queued) {
    Forget(found->second);  // not started yet: listed here, at once
    found = slots_.end();
  }
  if (found == slots_.end()) {
    hold.unlock();
    Listing own;
    own.error = lister_.List(directory, [&](const DirectoryEntry& entry) {
      if (IsPlainSubdirectory(entry.isDirectory, entry.isLink, entry.name))
        own.entries.push_back(Entry{std::string(entry.name), true, false});
      onEntry(entry);
    });
    hold.lock();
    // The walk stands at this directory: what lies below it comes next.
    if (own.error == 0) QueueBelow(directory, own.entries, order_.begin());
    return own.error;
  }
  Slot* slot = &found->second;
  listed_.wait(hold, [&] {
    const auto now = slots_.find(directory);
    slot = now == slots_.end() ? nullptr : &now->second;
    return failed_ || !slot || slot->state == State::Done;
  });
  ThrowIfAThreadFailed();
  if (!slot) {  // it outgrew the bound: listed here after all
    hold.unlock();
    return List(directory, onEntry);
  }
  const Listing listing = std::move(slot->listing);
  Forget(*slot);
  CALVIX_ASSERT(heldBytes_ >= listing.bytes);  // every byte handed over was counted when listed
  heldBytes_ -= listing.bytes;
  queued_.notify_one();  // room for a thread waiting for it
  hold.unlock();
  for (const Entry& entry : listing.entries) onEntry(DirectoryEntry{entry.name, entry.isDirectory, entry.isLink});
  return listing.error;
}

SearchOutcome SearchFilesOnThreads(DirectoryLister& lister, const std::string& root,
                                   const std::function<bool(std::string_view)>& matches, bool recurse, unsigned threads,
                                   MatchMemory& memory) {
  if (!recurse || threads <= 1) return SearchFiles(lister, root, matches, recurse, memory);
  ListingPrefetch ahead(lister, threads - 1);
  SearchOutcome outcome = SearchFiles(ahead, root, matches, recurse, memory);
  ahead.ThrowIfAThreadFailed();
  return outcome;
}

}  // namespace calvix::files
