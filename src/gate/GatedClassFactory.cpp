#include "gate/GatedClassFactory.h"

namespace calvix {

HRESULT CreateGatedClassObject(InstanceCreator creator, REFIID iid, void** out) {
  return StandardClassFactory::Create(creator, iid, out);
}

}  // namespace calvix
