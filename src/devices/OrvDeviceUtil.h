#pragma once
// Lists the printers and imaging devices installed from the maker's drivers. Every call
// reads the registry afresh and returns new device objects.
#include "contract/Contract.h"
#include "gate/GatedDispatch.h"
#include "module/ComObject.h"

namespace calvix {

class COrvDeviceUtil : public ObjectRoot<>, public ICalvixObjDispatchImpl<IOrvDeviceUtil> {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvDeviceUtil>>;

  STDMETHODIMP GetDevices(VARIANT* devices) override;
};

}  // namespace calvix
