#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "contract/DispatchImpl.h"
#include "module/ComObject.h"

namespace calvix {

class COrvDevice : public ObjectRoot<>,
    public DispatchImpl<IOrvDevice> {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvDevice>>;

  STDMETHODIMP get_DeviceNameFriendly(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_DriverVersion(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_DriverFileName(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_DriverDate(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_DriverDescription(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_ClassKey(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_MatchingDeviceId(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_SerialNumber(BSTR *) override { return E_NOTIMPL; }
};

}  // namespace calvix
