#pragma once
// FindFiles' result: the memory its matches are kept in, and their hand-over as an array of
// automation strings.
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <vector>

#include "files/MatchList.h"
#include "platform/UniqueResource.h"

namespace calvix::files {

// Address space reserved, and released when it goes.
struct ReservedAddressSpaceTraits {
  using Handle = void*;
  static Handle Empty() { return nullptr; }
  static bool IsValid(Handle p) { return p != nullptr; }
  static void Close(Handle p) { ::VirtualFree(p, 0, MEM_RELEASE); }
};
using ReservedAddressSpace = UniqueResource<ReservedAddressSpaceTraits>;

// The matches of one search are kept in the memory their strings come from, so that what they
// give back as they are handed over serves the strings. The array, which must be one block, has
// its room kept in address space while the walk grows it. One search at a time.
class AutomationStringMemory final : public MatchMemory {
 public:
  void* Allocate(std::size_t bytes) noexcept override { return ::CoTaskMemAlloc(bytes); }
  void Free(void* block) noexcept override { ::CoTaskMemFree(block); }
  std::size_t HandedOverBytes(std::size_t pathBytes) const noexcept override;
  void HoldElements(std::size_t count) noexcept override;
  void LetGoOfElements() noexcept override {
    arrayRoom_.clear();
    arrayRoomBytes_ = 0;
    nextAttemptBytes_ = 0;
  }

 private:
  bool ExtendDownwards(std::size_t bytes);

  // Adjacent reservations, each below the one before: together one block of arrayRoomBytes_.
  std::vector<ReservedAddressSpace> arrayRoom_;
  std::size_t arrayRoomBytes_ = 0;
  std::uint64_t nextAttemptBytes_ = 0;  // a room that could not grow is tried again from here
};

// The paths in their places as an array of strings in *result; *result is left as it was on
// failure. The list is empty after, either way.
HRESULT HandOverPaths(MatchList& paths, VARIANT* result);

}  // namespace calvix::files
