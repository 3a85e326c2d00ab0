#pragma once
// Which Windows the script runs on: version records, the user's language, product and browser
// names, and environment variables. Version-derived reads refresh the records first; locale,
// registry and environment are asked at every call.
#include "calvix/Contract.h"
#include "gate/GatedDispatch.h"
#include "com/ComObject.h"
#include "sysinfo/OperatingSystemFacts.h"

namespace calvix::sysinfo {

class COrvOperatingSystem : public com::ObjectRoot<>, public gate::ICalvixObjDispatchImpl<IOrvOperatingSystem> {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<IOrvOperatingSystem>>;

  STDMETHODIMP get_MajorVersion(LONG* pVal) override;
  STDMETHODIMP get_MinorVersion(LONG* pVal) override;
  STDMETHODIMP get_BuildNumber(LONG* pVal) override;
  STDMETHODIMP get_CSDVersion(BSTR* pVal) override;
  STDMETHODIMP get_PlatformId(LONG* pVal) override;
  STDMETHODIMP get_ServicePackMajorVersion(LONG* pVal) override;
  STDMETHODIMP get_ServicePackMinorVersion(LONG* pVal) override;
  STDMETHODIMP get_SuiteMask(LONG* pVal) override;
  STDMETHODIMP get_ProductType(LONG* pVal) override;
  STDMETHODIMP get_LangId(LONG* pVal) override;
  STDMETHODIMP get_PrimaryLangId(LONG* pVal) override;
  STDMETHODIMP get_SublangId(LONG* pVal) override;
  STDMETHODIMP get_IsoCountryCode2(BSTR* pVal) override;
  STDMETHODIMP get_Iso639A(BSTR* pVal) override;
  STDMETHODIMP get_Name(BSTR* pVal) override;
  STDMETHODIMP get_Version(BSTR* pVal) override;
  STDMETHODIMP get_IEVersion(BSTR* pVal) override;
  STDMETHODIMP GetEnvironmentVariable(BSTR Name, BSTR* pVal) override;

 private:
  void Refresh();
  template <class Pick>
  HRESULT VersionNumber(LONG* out, Pick pick);

  OsVersionRecords version_;
};

}  // namespace calvix::sysinfo
