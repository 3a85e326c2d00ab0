#pragma once
// The class object of the eight gated classes.
#include "module/ClassFactory.h"

namespace calvix {

HRESULT CreateGatedClassObject(InstanceCreator creator, REFIID iid, void** out);

}  // namespace calvix
