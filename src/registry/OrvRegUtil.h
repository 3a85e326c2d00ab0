#pragma once
// Reads, lists, searches, writes, creates and deletes registry entries named by one path
// string ("HKCU\Software\Key\" for a key, "HKCU\Software\Key\Value" for a value). Writing,
// creating and deleting are extended members. The object keeps no state between calls.
#include "calvix/Contract.h"
#include "gate/GatedDispatch.h"
#include "com/ComObject.h"
#include "com/SupportErrorInfo.h"

namespace calvix::registry {

class COrvRegUtil : public com::ObjectRoot<>,
                    public gate::ICalvixObjDispatchImpl<IOrvRegUtil>,
                    public com::SupportErrorInfoImpl<IOrvRegUtil> {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<IOrvRegUtil>, com::Also<ISupportErrorInfo>>;

  STDMETHODIMP ReadValue(BSTR RegPath, VARIANT* Result) override;
  STDMETHODIMP EnumValueNames(BSTR RegPath, VARIANT* Result) override;
  STDMETHODIMP EnumSubKeys(BSTR RegPath, VARIANT* Result) override;
  STDMETHODIMP SearchSubKeysAndNames(BSTR RegPath, BSTR RegExpr, VARIANT FullPath, VARIANT* Result) override;
  STDMETHODIMP WriteValue(BSTR RegPath, VARIANT Value) override;
  STDMETHODIMP CreateKey(BSTR RegPath, VARIANT DefaultValue) override;
  STDMETHODIMP DeleteRegPath(BSTR RegPath) override;
};

}  // namespace calvix::registry
