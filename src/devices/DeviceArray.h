#pragma once
// Turns the inventory's records into the caller's array of device objects.
#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <vector>

#include "devices/DeviceInventory.h"
#include "platform/ComPtr.h"

namespace calvix::devices {

// Makes the object that stands for one device.
using DeviceMaker = std::function<HRESULT(DeviceRecord&&, ComPtr<IDispatch>&)>;

// The server's maker: a COrvDevice holding the record.
HRESULT MakeDeviceObject(DeviceRecord&& record, ComPtr<IDispatch>& out);

// Fills *result with one dispatch element per record, in order. When an object cannot be
// made, returns its status with *result left as it was and every object made so far released.
HRESULT HandOverDevices(std::vector<DeviceRecord> records, const DeviceMaker& make, VARIANT* result);

}  // namespace calvix::devices
