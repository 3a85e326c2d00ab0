#pragma once
// Address space taken from the test process, to run the code under test with little of it left
// or only above 2 GiB.
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace calvix::test {

// Blocks taken from the heaps the code under test allocates from (the process heap, which
// automation strings come from too, and the C runtime's), of each size, largest first, until
// `enough` says so of a block, down to blocks of `smallest` bytes; given back when it goes. A heap that keeps blocks of
// each small size apart has room for each size of its own.
class HeapRoomTaken {
 public:
  HeapRoomTaken() {
    coTaskBlocks_.reserve(1 << 17);
    mallocBlocks_.reserve(1 << 17);
    strings_.reserve(4096);
  }
  ~HeapRoomTaken() {
    for (BSTR text : strings_) ::SysFreeString(text);
    for (void* block : coTaskBlocks_) ::CoTaskMemFree(block);
    for (void* block : mallocBlocks_) std::free(block);
  }
  HeapRoomTaken(const HeapRoomTaken&) = delete;
  HeapRoomTaken& operator=(const HeapRoomTaken&) = delete;

  template <class Enough>
  void Take(Enough enough, SIZE_T smallest = 8) {
    std::vector<SIZE_T> sizes;
    for (SIZE_T size : {SIZE_T{65536}, SIZE_T{16384}, SIZE_T{4096}})
      if (size >= smallest) sizes.push_back(size);
    for (SIZE_T size = 4096 - 64; size >= smallest; size -= 8) sizes.push_back(size);
    TakeFrom(sizes, ::CoTaskMemAlloc, coTaskBlocks_, enough);
    TakeFrom(sizes, std::malloc, mallocBlocks_, enough);
    // Freed strings are kept for reuse by size; taking a few of each size empties the cache.
    for (UINT length = 0; length < 2048 && strings_.size() < strings_.capacity(); length += 4)
      for (int copy = 0; copy < 8; ++copy)
        if (BSTR text = ::SysAllocStringLen(nullptr, length)) strings_.push_back(text);
  }

 private:
  template <class Allocate, class Enough>
  static void TakeFrom(const std::vector<SIZE_T>& sizes, Allocate allocate, std::vector<void*>& kept, Enough enough) {
    for (SIZE_T size : sizes) {
      for (;;) {
        if (kept.size() == kept.capacity()) return;
        void* block = allocate(size);
        if (!block) break;
        kept.push_back(block);
        if (enough(block)) break;
      }
    }
  }

  std::vector<void*> coTaskBlocks_;
  std::vector<void*> mallocBlocks_;
  std::vector<BSTR> strings_;
};

// Reserves all the address space the process has left but `headroom` bytes in one piece, and
// gives it back when it goes. With no headroom the heaps' free large blocks are taken too, so
// that nothing is left for blocks of the file search's size. (Taking them with some headroom
// left, a search whose listing thread then runs out of memory ends the process under Wine.)
class AddressSpaceSqueeze {
 public:
  explicit AddressSpaceSqueeze(SIZE_T headroom) {
    reserved_.reserve(8192);
    void* kept = ::VirtualAlloc(nullptr, headroom, MEM_RESERVE, PAGE_NOACCESS);
    for (SIZE_T chunk = SIZE_T{1} << 30; chunk >= 0x10000 && reserved_.size() < reserved_.capacity();) {
      if (void* block = ::VirtualAlloc(nullptr, chunk, MEM_RESERVE, PAGE_NOACCESS)) {
        reserved_.push_back(block);
      } else {
        chunk /= 2;
      }
    }
    if (headroom == 0) heapRoom_.Take([](void*) { return false; }, 16384);
    if (kept) ::VirtualFree(kept, 0, MEM_RELEASE);
  }
  ~AddressSpaceSqueeze() {
    for (void* block : reserved_) ::VirtualFree(block, 0, MEM_RELEASE);
  }
  AddressSpaceSqueeze(const AddressSpaceSqueeze&) = delete;
  AddressSpaceSqueeze& operator=(const AddressSpaceSqueeze&) = delete;

 private:
  std::vector<void*> reserved_;
  HeapRoomTaken heapRoom_;  // made before the address space is taken
};

// Reserves all the address space below 2 GiB, uses up what the heaps (and the cache of
// automation strings) still hold there, and gives everything back when it goes: in a
// large-address-aware process on a 64-bit system, everything allocated meanwhile lies above.
// (The system's own reservations are not told apart from free space by every system, so the
// space is taken by asking for it, largest pieces first, and what lies above is given back.)
class LowAddressSpaceTaken {
 public:
  LowAddressSpaceTaken() {
    constexpr std::uintptr_t twoGiB = std::uintptr_t{1} << 31;
    std::vector<void*> all;
    all.reserve(16384);
    for (SIZE_T chunk = SIZE_T{1} << 30; chunk >= 0x10000 && all.size() < all.capacity();) {
      if (void* block = ::VirtualAlloc(nullptr, chunk, MEM_RESERVE, PAGE_NOACCESS)) {
        all.push_back(block);
      } else {
        chunk /= 2;
      }
    }
    reserved_.reserve(all.size());
    for (void* block : all) {
      const auto start = reinterpret_cast<std::uintptr_t>(block);
      MEMORY_BASIC_INFORMATION region{};
      ::VirtualQuery(block, &region, sizeof region);
      const std::uintptr_t end = start + region.RegionSize;
      if (end <= twoGiB) {
        reserved_.push_back(block);
        continue;
      }
      ::VirtualFree(block, 0, MEM_RELEASE);  // above, or across: its part below is taken again
      if (start < twoGiB)
        if (void* below = ::VirtualAlloc(block, twoGiB - start, MEM_RESERVE, PAGE_NOACCESS)) reserved_.push_back(below);
    }
    // One block alone above may come from room given back there: several in a row show the
    // heap grows there.
    int aboveInARow = 0;
    heapRoom_.Take([&aboveInARow](void* block) {
      aboveInARow = reinterpret_cast<std::uintptr_t>(block) >= (std::uintptr_t{1} << 31) ? aboveInARow + 1 : 0;
      if (aboveInARow < 8) return false;
      aboveInARow = 0;
      return true;
    });
  }
  ~LowAddressSpaceTaken() {
    for (void* block : reserved_) ::VirtualFree(block, 0, MEM_RELEASE);
  }
  LowAddressSpaceTaken(const LowAddressSpaceTaken&) = delete;
  LowAddressSpaceTaken& operator=(const LowAddressSpaceTaken&) = delete;

 private:
  HeapRoomTaken heapRoom_;  // made before the address space is taken, given back after it
  std::vector<void*> reserved_;
};

}  // namespace calvix::test
