#pragma once
// The machine, its firmware and its processor, as a support script asks for them. Every read
// gathers its fact afresh: firmware facts from the SMBIOS tables, processor facts from the registry.
#include "calvix/Contract.h"
#include "com/DispatchImpl.h"
#include "com/ComObject.h"

namespace calvix::sysinfo {

// IOrvSystemBoardInfo2 extends IOrvSystemBoardInfo, so one vtable answers both.
class COrvSystemBoardInfo : public com::ObjectRoot<>, public com::DispatchImpl<IOrvSystemBoardInfo2> {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<IOrvSystemBoardInfo2, IOrvSystemBoardInfo>>;

  STDMETHODIMP get_PcModel(BSTR* pVal) override;
  STDMETHODIMP get_PcManufacturer(BSTR* pVal) override;
  STDMETHODIMP get_PcSerialNumber(BSTR* pVal) override;
  STDMETHODIMP get_PcFormFactor(BSTR* pVal) override;
  STDMETHODIMP get_BIOSVersion(BSTR* pVal) override;
  STDMETHODIMP get_BIOSDate(BSTR* pVal) override;
  STDMETHODIMP get_CPUModel(BSTR* pVal) override;
  STDMETHODIMP get_CPUIdentifier(BSTR* pVal) override;
  STDMETHODIMP get_CPUSpeed(BSTR* pVal) override;
  STDMETHODIMP get_BoardId(BSTR* pVal) override;
  STDMETHODIMP get_BoardVersion(BSTR* pVal) override;
  STDMETHODIMP get_BoardSerialNumber(BSTR* pVal) override;
  STDMETHODIMP get_PcVersion(BSTR* pVal) override;
  STDMETHODIMP get_OEMString(BSTR* pVal) override;
};

}  // namespace calvix::sysinfo
