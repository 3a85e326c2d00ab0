#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "gate/GatedDispatch.h"
#include "module/ComObject.h"
#include "module/SupportErrorInfo.h"

namespace calvix {

class COrvIniFileUtil : public ObjectRoot<>,
    public ICalvixObjDispatchImpl<IOrvIniFileUtil>,
    public SupportErrorInfoImpl<IOrvIniFileUtil> {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvIniFileUtil>, Also<ISupportErrorInfo>>;

  STDMETHODIMP EnumSections(BSTR, VARIANT *) override { return E_NOTIMPL; }
  STDMETHODIMP EnumNames(BSTR, BSTR, VARIANT *) override { return E_NOTIMPL; }
  STDMETHODIMP GetProfileString(BSTR, BSTR, BSTR, VARIANT *) override { return E_NOTIMPL; }
  STDMETHODIMP GetProfileInt(BSTR, BSTR, BSTR, VARIANT *) override { return E_NOTIMPL; }
  STDMETHODIMP GetXmlFromIni(BSTR, IDispatch **) override { return E_NOTIMPL; }
  STDMETHODIMP WriteProfileString(BSTR, BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP WriteIniFromXml(IDispatch *) override { return E_NOTIMPL; }
};

}  // namespace calvix
