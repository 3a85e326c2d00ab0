#include "devices/OrvDevice.h"

#include "platform/FailureTrace.h"
#include "platform/NoThrow.h"
#include "platform/Strings.h"

namespace calvix::devices {

namespace {

HRESULT ReturnFact(const std::string& fact, BSTR* out) {
  if (!out) return Fail(E_POINTER);
  return NoThrow([&] { return ToAutomationString(fact, out); });
}

}  // namespace

STDMETHODIMP COrvDevice::get_DeviceNameFriendly(BSTR* pVal) { return ReturnFact(facts_.friendlyName, pVal); }
STDMETHODIMP COrvDevice::get_DriverVersion(BSTR* pVal) { return ReturnFact(facts_.driverVersion, pVal); }
STDMETHODIMP COrvDevice::get_DriverFileName(BSTR* pVal) { return ReturnFact(facts_.driverFileName, pVal); }
STDMETHODIMP COrvDevice::get_DriverDate(BSTR* pVal) { return ReturnFact(facts_.driverDate, pVal); }
STDMETHODIMP COrvDevice::get_DriverDescription(BSTR* pVal) { return ReturnFact(facts_.driverDescription, pVal); }
STDMETHODIMP COrvDevice::get_ClassKey(BSTR* pVal) { return ReturnFact(facts_.classKey, pVal); }
STDMETHODIMP COrvDevice::get_MatchingDeviceId(BSTR* pVal) { return ReturnFact(facts_.matchingDeviceId, pVal); }
STDMETHODIMP COrvDevice::get_SerialNumber(BSTR* pVal) { return ReturnFact(facts_.serialNumber, pVal); }

}  // namespace calvix::devices
