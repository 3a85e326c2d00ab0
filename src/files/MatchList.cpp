/*
 * Packs the paths a search matched into large blocks, each path as a small header followed by its
 * bytes. While paths are added, spare blocks are held as well, so that blocks and spares together
 * cover what the paths will take once handed over. Sorting and handing over first give the spares
 * back, so that the index or the receiver's copies can use that memory. Sorting is optional and
 * moves no path: it only writes each path's rank into its header. Handing over empties the list.
 */
#include "files/MatchList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace calvix::files {

namespace {
class CppHeap final : public MatchMemory {
 public:
  void* Allocate(std::size_t bytes) noexcept override { return std::malloc(bytes); }
  void Free(void* block) noexcept override { std::free(block); }
  std::size_t HandedOverBytes(std::size_t pathBytes) const noexcept override {
    // The string object, the path and its terminator: with a 32-byte string object, a path of 100
    // bytes counts 133.
    return sizeof(std::string) + pathBytes + 1;
  }
};

// Room for one more element, made before the element's memory is taken so that it cannot be lost.
template <class T>
void RoomForOneMore(std::vector<T>& list) {
  // Once this has succeeded, the push_back that follows cannot allocate or throw, so a block just
  // taken always gets an owner.
  if (list.size() == list.capacity()) list.reserve(std::max<std::size_t>(16, list.capacity() * 2));
}

bool UnsignedByteLess(std::string_view a, std::string_view b) {
  // memcmp compares bytes as unsigned, so 0xE9 sorts after 'z' even where char is signed. When one
  // path is the start of the other, the shorter comes first.
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order != 0 ? order < 0 : a.size() < b.size();
}
}  // namespace

MatchMemory& HeapMatchMemory() {
  static CppHeap heap;
  return heap;
}

MatchList::MatchList(MatchList&& other) noexcept
    : memory_(other.memory_),
      blocks_(std::exchange(other.blocks_, {})),
      reserve_(std::exchange(other.reserve_, {})),
      count_(std::exchange(other.count_, 0)),
      keptBytes_(std::exchange(other.keptBytes_, 0)),
      promisedBytes_(std::exchange(other.promisedBytes_, 0)),
      sorted_(std::exchange(other.sorted_, false)) {}

MatchList& MatchList::operator=(MatchList&& other) noexcept {
  if (this != &other) {
    // The old blocks must go back to the memory they came from, so this comes before memory_ is
    // replaced.
    Clear();
    memory_ = other.memory_;
    blocks_ = std::exchange(other.blocks_, {});
    reserve_ = std::exchange(other.reserve_, {});
    count_ = std::exchange(other.count_, 0);
    keptBytes_ = std::exchange(other.keptBytes_, 0);
    promisedBytes_ = std::exchange(other.promisedBytes_, 0);
    sorted_ = std::exchange(other.sorted_, false);
  }
  return *this;
}

std::size_t MatchList::RecordBytes(std::size_t length) {
  constexpr std::size_t align = alignof(Record);
  // The length is rounded up so that the next header is aligned: with an alignment of 4, a path of
  // 5 bytes takes 8 after its header.
  return sizeof(Record) + (length + align - 1) / align * align;
}

char* MatchList::Take(std::size_t bytes) {
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < bytes) {
    // A record larger than a block gets a block of its own size. What is left in the previous
    // block stays unused.
    const std::size_t size = std::max(bytes, kBlockBytes);
    RoomForOneMore(blocks_);
    char* start = static_cast<char*>(memory_->Allocate(size));
    if (!start) throw std::bad_alloc();
    blocks_.push_back(Block{start, size, 0});
    keptBytes_ += size;
  }
  Block& last = blocks_.back();
  char* room = last.start + last.used;
  last.used += bytes;
  return room;
}

void MatchList::Reserve() {
  // With two and a half blocks promised, one kept and none in reserve, this takes two more. Blocks
  // taken before a failure stay in reserve and count next time.
  while (promisedBytes_ > keptBytes_ + std::uint64_t{reserve_.size()} * kBlockBytes) {
    RoomForOneMore(reserve_);
    void* block = memory_->Allocate(kBlockBytes);
    if (!block) throw std::bad_alloc();
    reserve_.push_back(block);
  }
}

void MatchList::Add(std::string_view directory, std::string_view name) {
  const std::size_t length = directory.size() + 1 + name.size();
  if (length > std::numeric_limits<std::uint32_t>::max() || count_ >= std::numeric_limits<std::uint32_t>::max())
    throw std::bad_alloc();
  const std::size_t promised = memory_->HandedOverBytes(length);
  promisedBytes_ += promised;
  char* room = nullptr;
  try {
    // Everything that can fail comes before the record is written, so a failed Add leaves the
    // records and the count as they were.
    memory_->HoldElements(count_ + 1);
    Reserve();
    room = Take(RecordBytes(length));
  } catch (...) {
    promisedBytes_ -= promised;
    throw;
  }
  ::new (room) Record{static_cast<std::uint32_t>(count_), static_cast<std::uint32_t>(length)};
  char* bytes = room + sizeof(Record);
  std::memcpy(bytes, directory.data(), directory.size());
  bytes[directory.size()] = '\\';
  std::memcpy(bytes + directory.size() + 1, name.data(), name.size());
  ++count_;
  // The new record carries its number in order of adding, which could clash with a rank given by
  // an earlier Sort.
  sorted_ = false;
}

template <class Visit>
void MatchList::ForEachRecord(Visit visit) const {
  for (const Block& block : blocks_) {
    for (std::size_t at = 0; at < block.used;) {
      Record* record = std::launder(reinterpret_cast<Record*>(block.start + at));
      at += RecordBytes(record->length);
      visit(*record);
    }
  }
}

void MatchList::GiveReserveBack() noexcept {
  memory_->LetGoOfElements();
  for (void* block : reserve_) memory_->Free(block);
  reserve_.clear();
  reserve_.shrink_to_fit();
}

void MatchList::Sort() {
  GiveReserveBack();
  if (count_ == 0) return;
  // Guards the multiplication below against wrapping round where size_t is narrow.
  if (count_ > SIZE_MAX / sizeof(Record*)) throw std::bad_alloc();
  // The index has the list's final size from the start, in the memory the reserve gave back.
  const auto freeIndex = [this](Record** index) { memory_->Free(index); };
  const std::unique_ptr<Record*[], decltype(freeIndex)> index(
      static_cast<Record**>(memory_->Allocate(count_ * sizeof(Record*))), freeIndex);
  if (!index) throw std::bad_alloc();
  std::size_t n = 0;
  ForEachRecord([&](Record& record) { index[n++] = &record; });
  std::sort(index.get(), index.get() + count_,
            [](const Record* a, const Record* b) { return UnsignedByteLess(a->Path(), b->Path()); });
  // Paths added as b, a get the places 1 and 0. Equal paths may get their places in either order,
  // which makes no difference.
  for (std::size_t place = 0; place < count_; ++place) index[place]->place = static_cast<std::uint32_t>(place);
  sorted_ = true;
}

// Paths come in the order they are stored, not sorted, so that each block can be freed once read:
// b, a after Sort arrives as (1, b), (0, a). The view passed to take is good only during that
// call. When take returns false no further path is handed over, yet all blocks are still freed.
bool MatchList::HandOver(const std::function<bool(std::size_t place, std::string_view path)>& take) {
  GiveReserveBack();
  bool whole = true;
  std::size_t handed = 0;
  for (Block& block : blocks_) {
    for (std::size_t at = 0; whole && at < block.used;) {
      const Record* record = std::launder(reinterpret_cast<const Record*>(block.start + at));
      at += RecordBytes(record->length);
      whole = take(sorted_ ? record->place : handed, record->Path());
      ++handed;
    }
    memory_->Free(block.start);
    // Clear skips a block without a start, so this one is not freed twice.
    block = Block{};
  }
  Clear();
  return whole;
}

std::vector<std::string> MatchList::Strings() const {
  // Made at full size first, because sorted records fill their places out of order.
  std::vector<std::string> paths(count_);
  std::size_t added = 0;
  ForEachRecord([&](const Record& record) {
    paths[sorted_ ? record.place : added] = std::string(record.Path());
    ++added;
  });
  return paths;
}

void MatchList::Clear() noexcept {
  GiveReserveBack();
  for (const Block& block : blocks_)
    if (block.start) memory_->Free(block.start);
  blocks_.clear();
  blocks_.shrink_to_fit();
  count_ = 0;
  keptBytes_ = 0;
  promisedBytes_ = 0;
  sorted_ = false;
}

}  // namespace calvix::files
