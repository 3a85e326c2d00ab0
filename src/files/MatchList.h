#pragma once
// The matches of a file search, kept for a result that can take most of a 32-bit process's
// address space. Paths are packed in blocks of fixed size, never in one block that must grow by
// doubling; they are sorted through an index made once at its final size; and they are handed
// over in the order they were kept, each block given back as soon as its paths are handed over,
// so that what they held serves their handed-over form. While the walk adds paths, the list
// holds in reserve what their handed-over form will take beyond what they take themselves (and
// keeps room for the one block the handed-over form needs whole): a result that cannot fit ends
// the walk at the first path it cannot hold, not after the walk.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calvix::files {

// Where the matches are kept: the allocator that their handed-over form comes from, so that
// memory given back by the one serves the other.
class MatchMemory {
 public:
  virtual ~MatchMemory() = default;
  virtual void* Allocate(std::size_t bytes) noexcept = 0;  // nullptr when there is none
  virtual void Free(void* block) noexcept = 0;
  // What one path of this many bytes takes once handed over, its allocator's own cost included.
  virtual std::size_t HandedOverBytes(std::size_t pathBytes) const noexcept = 0;
  // Keeps room, as far as it can, for one block of `count` elements of the handed-over form,
  // which must be had whole at the hand-over.
  virtual void HoldElements(std::size_t /*count*/) noexcept {}
  // Lets that block's room go, for the hand-over to take.
  virtual void LetGoOfElements() noexcept {}
};

// The C++ heap, for a result handed over as copies of the paths.
MatchMemory& HeapMatchMemory();

class MatchList {
 public:
  // A block of kept paths, and of the reserve: a path's record never spans two blocks, and a
  // longer one than fits gets a block of its own. Small enough for the heap to keep among its
  // own blocks: Wine's heap gives a block of 61,440 bytes or more an allocation of its own from
  // the system, spaced about 240 KiB apart (Windows' from 508 KiB), which would waste most of
  // the address space the blocks take.
  static constexpr std::size_t kBlockBytes = 32768 - 64;

  explicit MatchList(MatchMemory& memory = HeapMatchMemory()) : memory_(&memory) {}
  ~MatchList() { Clear(); }
  MatchList(MatchList&& other) noexcept;
  MatchList& operator=(MatchList&& other) noexcept;
  MatchList(const MatchList&) = delete;
  MatchList& operator=(const MatchList&) = delete;

  // Keeps directory + "\" + name, and grows the reserve to what the handed-over form of every
  // path kept will take. Throws std::bad_alloc, keeping nothing of this path, when the path or
  // its handed-over form cannot be had.
  void Add(std::string_view directory, std::string_view name);
  std::size_t Size() const { return count_; }

  // Gives the reserve back (the index and then the handed-over form take its place), and gives
  // every path its place in ascending order of unsigned byte values, through an index that is
  // gone again when it returns. Throws std::bad_alloc when the index cannot be had.
  void Sort();

  // Hands each path, with its place (in ascending order once sorted, else the order added), to
  // take, in the order they were kept, giving back each block once its paths are handed over.
  // Stops at the first path that take refuses (returns false); the list is empty after, either way.
  bool HandOver(const std::function<bool(std::size_t place, std::string_view path)>& take);

  // Copies of the paths in their places.
  std::vector<std::string> Strings() const;

  void Clear() noexcept;

 private:
  struct Block {
    char* start = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
  };
  // A kept path: its place, its length, then its bytes, padded to the record's alignment.
  struct Record {
    std::uint32_t place;
    std::uint32_t length;
    const char* Bytes() const { return reinterpret_cast<const char*>(this + 1); }
    std::string_view Path() const { return {Bytes(), length}; }
  };
  static std::size_t RecordBytes(std::size_t length);
  template <class Visit>
  void ForEachRecord(Visit visit) const;  // in the order kept
  char* Take(std::size_t bytes);          // room for a record at the end of the last block
  void Reserve();                         // grows the reserve to what is promised
  void GiveReserveBack() noexcept;

  MatchMemory* memory_;
  std::vector<Block> blocks_;
  std::vector<void*> reserve_;  // blocks of kBlockBytes held for the handed-over form
  std::size_t count_ = 0;
  // Counted in 64 bits: in a 32-bit process with 4 GiB, what is promised can pass what a size holds.
  std::uint64_t keptBytes_ = 0;      // of the blocks in blocks_
  std::uint64_t promisedBytes_ = 0;  // what the paths kept take once handed over
  bool sorted_ = false;
};

}  // namespace calvix::files
