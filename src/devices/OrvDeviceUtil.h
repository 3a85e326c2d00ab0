#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "gate/GatedDispatch.h"
#include "module/ComObject.h"

namespace calvix {

class COrvDeviceUtil : public ObjectRoot<>,
    public ICalvixObjDispatchImpl<IOrvDeviceUtil> {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvDeviceUtil>>;

  STDMETHODIMP GetDevices(VARIANT *) override { return E_NOTIMPL; }
};

}  // namespace calvix
