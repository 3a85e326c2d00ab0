#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "contract/DispatchImpl.h"
#include "module/ComObject.h"

namespace calvix {

class COrvSystemBoardInfo : public ObjectRoot<>,
    public DispatchImpl<IOrvSystemBoardInfo2> {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvSystemBoardInfo2, IOrvSystemBoardInfo>>;

  STDMETHODIMP get_PcModel(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_PcManufacturer(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_PcSerialNumber(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_PcFormFactor(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_BIOSVersion(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_BIOSDate(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_CPUModel(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_CPUIdentifier(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_CPUSpeed(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_BoardId(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_BoardVersion(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_BoardSerialNumber(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_PcVersion(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_OEMString(BSTR *) override { return E_NOTIMPL; }
};

}  // namespace calvix
