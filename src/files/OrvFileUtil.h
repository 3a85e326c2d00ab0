#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "gate/GatedDispatch.h"
#include "module/ComObject.h"

namespace calvix {

class COrvFileUtil : public ObjectRoot<>,
    public ICalvixObjDispatchImpl<IOrvFileUtil> {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvFileUtil>>;

  STDMETHODIMP FindFiles(BSTR, BSTR, VARIANT_BOOL, VARIANT *) override { return E_NOTIMPL; }
  STDMETHODIMP GetFileDate(BSTR, BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP GetFileVersion(BSTR, BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP GetFileSize(BSTR, LONG *) override { return E_NOTIMPL; }
  STDMETHODIMP GetFileAttributes(BSTR, BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP GetFileSigner(BSTR, BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP FileExist(BSTR, VARIANT_BOOL *) override { return E_NOTIMPL; }
  STDMETHODIMP GetSpecialFolder(BSTR, BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP ReadTextFile(BSTR, BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP WriteTextFile(BSTR, BSTR) override { return E_NOTIMPL; }
};

}  // namespace calvix
