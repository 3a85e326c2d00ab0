/*
 * Holds the single definition of the unlock flag, initially locked.
 */
#include "gate/GatedClassFactory.h"

namespace calvix::gate {

std::atomic<LONG> g_extendedUnlocked{0};

}  // namespace calvix::gate
