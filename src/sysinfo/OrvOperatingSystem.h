#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "gate/GatedDispatch.h"
#include "module/ComObject.h"

namespace calvix {

class COrvOperatingSystem : public ObjectRoot<>,
    public ICalvixObjDispatchImpl<IOrvOperatingSystem> {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvOperatingSystem>>;

  STDMETHODIMP get_MajorVersion(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_MinorVersion(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_BuildNumber(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_CSDVersion(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_PlatformId(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_ServicePackMajorVersion(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_ServicePackMinorVersion(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_SuiteMask(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_ProductType(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_LangId(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_PrimaryLangId(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_SublangId(LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP get_IsoCountryCode2(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_Iso639A(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_Name(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_Version(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_IEVersion(BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP GetEnvironmentVariable(BSTR, BSTR *) override { return E_NOTIMPL; }
};

}  // namespace calvix
