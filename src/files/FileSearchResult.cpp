#include "files/FileSearchResult.h"

#include <cstdint>
#include <string_view>

#include "platform/AutomationOwners.h"
#include "platform/FailureTrace.h"
#include "platform/Strings.h"

namespace calvix::files {

namespace {
// The array's descriptor and what the system keeps beside it, allowed for generously.
constexpr std::uint64_t kArrayDescriptorBytes = 4096;
// Address space is reserved in steps of this.
constexpr std::uint64_t kReservationGranularity = 65536;

std::uint64_t RoundedUp(std::uint64_t bytes) {
  return (bytes + kReservationGranularity - 1) / kReservationGranularity * kReservationGranularity;
}

using UniqueSafeArray = UniqueResource<AllocatedMemoryTraits<SAFEARRAY, &::SafeArrayDestroy>>;
}  // namespace

// A string: its length, two bytes for each byte at most, a terminating zero, rounded up to the
// string allocator's 16 bytes, and the heap's own header. (Its element of the array is in the
// array's block.)
std::size_t AutomationStringMemory::HandedOverBytes(std::size_t pathBytes) const noexcept {
  constexpr std::size_t heapHeaderBytes = 8;
  const std::size_t stringBytes = sizeof(DWORD) + 2 * pathBytes + sizeof(WCHAR);
  return (stringBytes + 15) / 16 * 16 + heapHeaderBytes;
}

// The room grows by a quarter at a time. It is taken from the top of the address space, away
// from where the heap grows, and grows downwards into the free space below it; only when that is
// taken is it taken anew elsewhere, whole. It is only address space, nothing is committed. A
// room that cannot grow stays as it is, to be tried again a quarter later: the walk goes on as
// long as the strings' reserve can be had, and the array fails at the hand-over only when it
// then finds no block either.
void AutomationStringMemory::HoldElements(std::size_t count) noexcept {
  const std::uint64_t needed = std::uint64_t{count} * sizeof(VARIANT) + kArrayDescriptorBytes;
  if (needed <= arrayRoomBytes_ || needed <= nextAttemptBytes_) return;
  const std::uint64_t roomy = RoundedUp(needed + needed / 4);
  nextAttemptBytes_ = roomy;
  if (roomy > SIZE_MAX) return;
  const auto size = static_cast<std::size_t>(roomy);
  try {
    if (!arrayRoom_.empty() && ExtendDownwards(size - arrayRoomBytes_)) return;
    ReservedAddressSpace room(::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_TOP_DOWN, PAGE_NOACCESS));
    if (!room) return;
    arrayRoom_.clear();
    arrayRoom_.push_back(std::move(room));
    arrayRoomBytes_ = size;
  } catch (...) {
    LetGoOfElements();
  }
}

bool AutomationStringMemory::ExtendDownwards(std::size_t bytes) {
  // Compared as unsigned addresses: the room may lie above 2 GiB.
  const auto lowest = reinterpret_cast<std::uintptr_t>(arrayRoom_.back().Get());
  if (bytes > lowest) return false;
  void* const below = reinterpret_cast<void*>(lowest - bytes);
  if (arrayRoom_.size() == arrayRoom_.capacity()) arrayRoom_.reserve(arrayRoom_.size() * 2);
  ReservedAddressSpace room(::VirtualAlloc(below, bytes, MEM_RESERVE, PAGE_NOACCESS));
  if (room.Get() != below) return false;
  arrayRoom_.push_back(std::move(room));
  arrayRoomBytes_ += bytes;
  return true;
}

// The array is made once, at its final size; each path becomes its string at its sorted place,
// the paths' memory given back as they go.
HRESULT HandOverPaths(MatchList& paths, VARIANT* result) {
  UniqueSafeArray array(::SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(paths.Size())));
  if (!array) {
    paths.Clear();
    return Fail(E_OUTOFMEMORY);
  }
  VARIANT* slots = nullptr;
  HRESULT hr = ::SafeArrayAccessData(array.Get(), reinterpret_cast<void**>(&slots));
  if (FAILED(hr)) {
    paths.Clear();
    return hr;
  }
  paths.HandOver([&](std::size_t place, std::string_view path) {
    hr = ToAutomationString(path, &V_BSTR(&slots[place]));
    if (SUCCEEDED(hr)) V_VT(&slots[place]) = VT_BSTR;
    return SUCCEEDED(hr);
  });
  ::SafeArrayUnaccessData(array.Get());
  if (FAILED(hr)) return hr;
  ::VariantClear(result);
  V_VT(result) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(result) = array.Release();
  return S_OK;
}

}  // namespace calvix::files
