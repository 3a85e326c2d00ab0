#pragma once
// The process-wide unlock of extended members. It only ever goes from 0 to 1, so it is
// read and written without a lock; a racing reader sees the old or the new state.
#include <windows.h>

#include <atomic>

namespace calvix::gate {

extern std::atomic<LONG> g_extendedUnlocked;

inline bool ExtendedMembersUnlocked() { return g_extendedUnlocked.load(std::memory_order_relaxed) != 0; }
inline void UnlockExtendedMembers() { g_extendedUnlocked.store(1, std::memory_order_relaxed); }

}  // namespace calvix::gate
