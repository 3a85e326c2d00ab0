/*
 * Wraps each device record in a dispatch object through the given maker and gathers them in a
 * builder, which reaches the caller's VARIANT only in the final HandOver.
 */
#include "devices/DeviceArray.h"

#include "devices/OrvDevice.h"
#include "platform/Status.h"
#include "platform/VariantArray.h"

namespace calvix::devices {

HRESULT MakeDeviceObject(DeviceRecord&& record, ComPtr<IDispatch>& out) {
  ComPtr<com::ComObject<COrvDevice>> device;
  CALVIX_RETURN_IF_FAILED(com::MakeObject<COrvDevice>(device, std::move(record)));
  return device.QueryTo(IID_IDispatch, out.PutVoid());
}

HRESULT HandOverDevices(std::vector<DeviceRecord> records, const DeviceMaker& make, VARIANT* result) {
  VariantArrayBuilder devices;
  for (DeviceRecord& record : records) {
    ComPtr<IDispatch> device;
    // records is this function's own copy, so each one can be moved.
    CALVIX_RETURN_IF_FAILED(make(std::move(record), device));
    CALVIX_RETURN_IF_FAILED(devices.AppendDispatch(device.Get()));
  }
  return devices.HandOver(result);
}

}  // namespace calvix::devices
