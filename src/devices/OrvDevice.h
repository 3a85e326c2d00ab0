#pragma once
// One of the maker's installed devices, as the inventory found it: eight facts fixed when
// the object was made. Only the inventory makes these objects.
#include "calvix/Contract.h"
#include "com/DispatchImpl.h"
#include "devices/DeviceInventory.h"
#include "com/ComObject.h"

namespace calvix::devices {

class COrvDevice : public com::ObjectRoot<>, public com::DispatchImpl<IOrvDevice> {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<IOrvDevice>>;

  COrvDevice() = default;
  explicit COrvDevice(DeviceRecord facts) : facts_(std::move(facts)) {}

  STDMETHODIMP get_DeviceNameFriendly(BSTR* pVal) override;
  STDMETHODIMP get_DriverVersion(BSTR* pVal) override;
  STDMETHODIMP get_DriverFileName(BSTR* pVal) override;
  STDMETHODIMP get_DriverDate(BSTR* pVal) override;
  STDMETHODIMP get_DriverDescription(BSTR* pVal) override;
  STDMETHODIMP get_ClassKey(BSTR* pVal) override;
  STDMETHODIMP get_MatchingDeviceId(BSTR* pVal) override;
  STDMETHODIMP get_SerialNumber(BSTR* pVal) override;

 private:
  DeviceRecord facts_;
};

}  // namespace calvix::devices
