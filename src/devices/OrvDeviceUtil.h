#pragma once
// Lists the printers and imaging devices installed from the maker's drivers. Every call
// reads the registry afresh and returns new device objects.
#include "calvix/Contract.h"
#include "gate/GatedDispatch.h"
#include "com/ComObject.h"

namespace calvix::devices {

class COrvDeviceUtil : public com::ObjectRoot<>, public gate::ICalvixObjDispatchImpl<IOrvDeviceUtil> {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<IOrvDeviceUtil>>;

  STDMETHODIMP GetDevices(VARIANT* devices) override;
};

}  // namespace calvix::devices
