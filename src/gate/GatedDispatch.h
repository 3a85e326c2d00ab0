#pragma once
// Dispatch for the classes whose extended members are refused until the process is unlocked.
#include "contract/DispatchImpl.h"

namespace calvix {

template <class Interface>
class ICalvixObjDispatchImpl : public DispatchImpl<Interface> {};

}  // namespace calvix
