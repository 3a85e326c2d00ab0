#pragma once
// The print-processor names of a spooler snapshot. Its enumerator walks the collection's
// own list and keeps the collection alive.
#include <string>
#include <vector>

#include "spooler/SpoolerCollection.h"

namespace calvix::spooler {

class COrvPProcessorsCollection : public com::ObjectRoot<>,
                                  public com::DispatchImpl<IOrvPProcessorsCollection>,
                                  public com::ObjectWithSiteImpl {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<IOrvPProcessorsCollection>, com::Also<IObjectWithSite>>;

  STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
  STDMETHODIMP get_Item(LONG Index, BSTR* pVal) override;
  STDMETHODIMP get_Count(LONG* pVal) override;

  HRESULT AddProcessorName(const std::string& name);

 private:
  std::vector<Bstr> names_;
};

}  // namespace calvix::spooler
