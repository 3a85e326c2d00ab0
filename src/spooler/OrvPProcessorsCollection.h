#pragma once
// Not built yet: every member answers E_NOTIMPL.
#include "contract/Contract.h"
#include "contract/DispatchImpl.h"
#include "module/ComObject.h"
#include "module/ObjectWithSite.h"

namespace calvix {

class COrvPProcessorsCollection : public ObjectRoot<>,
    public DispatchImpl<IOrvPProcessorsCollection>,
    public ObjectWithSiteImpl {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvPProcessorsCollection>, Also<IObjectWithSite>>;

  STDMETHODIMP get__NewEnum(IUnknown **) override { return E_NOTIMPL; }
  STDMETHODIMP get_Item(LONG, BSTR *) override { return E_NOTIMPL; }
  STDMETHODIMP get_Count(LONG *) override { return E_NOTIMPL; }
};

}  // namespace calvix
