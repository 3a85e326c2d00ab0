#include "devices/OrvDeviceUtil.h"

#include "devices/DeviceArray.h"
#include "devices/LocalMachineDeviceRegistry.h"
#include "platform/ErrorReport.h"
#include "platform/FailureTrace.h"
#include "platform/NoThrow.h"

namespace calvix::devices {

namespace {
constexpr const char* kNoDeviceRootMessage = "Unable to read root device registry location";
}  // namespace

// The result is touched only once the registry has been walked: left as the caller passed it
// when neither device-class root opens, empty when a device object cannot be made.
STDMETHODIMP COrvDeviceUtil::GetDevices(VARIANT* devices) {
  if (!devices) return Fail(E_POINTER);
  return NoThrow([&] {
    LocalMachineDeviceRegistry registry;
    std::optional<std::vector<DeviceRecord>> found = ListMakerDevices(registry);
    if (!found) return ReportError(CLSID_OrvDeviceUtil, kNoDeviceRootMessage, IID_IOrvDeviceUtil, E_FAIL);
    ::VariantInit(devices);
    return HandOverDevices(std::move(*found), MakeDeviceObject, devices);
  });
}

}  // namespace calvix::devices
