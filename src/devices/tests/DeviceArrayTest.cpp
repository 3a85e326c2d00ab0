// How the inventory hands its records over as device objects, inside the server code.
#include "calvix/Contract.h"
#include "devices/DeviceArray.h"
#include "platform/Bstr.h"
#include "testkit/ComTestKit.h"

namespace calvix::devices {
namespace {

class DeviceArrayTest : public test::ComTest {};

// Release returns the count that remains, so the AddRef before it makes the pair a reading that
// leaves the object's count unchanged.
ULONG ReferencesOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// The fields are filled by position, so the order must follow DeviceRecord; only the serial
// differs, which is how the tests tell records apart.
DeviceRecord Record(const char* serial) {
  DeviceRecord record{"name", "1.0", "orv.dll", "1-1-2020", "desc", "SYSTEM\\key", "id", serial};
  return record;
}

std::wstring SerialOf(IDispatch* device) {
  ComPtr<IOrvDevice> dual;
  EXPECT_EQ(device->QueryInterface(IID_IOrvDevice, dual.PutVoid()), S_OK);
  Bstr serial;
  EXPECT_EQ(dual->get_SerialNumber(serial.Put()), S_OK);
  return std::wstring(serial.View());
}

TEST_F(DeviceArrayTest, ElementsHoldTheirOwnReferences) {
  std::vector<ComPtr<IDispatch>> made;
  // Wraps the real maker and keeps a second reference to each object, so its identity and count
  // can be checked after the handover.
  const DeviceMaker keepCopy = [&](DeviceRecord&& record, ComPtr<IDispatch>& out) {
    const HRESULT hr = MakeDeviceObject(std::move(record), out);
    made.push_back(out);
    return hr;
  };
  Variant result;
  ASSERT_EQ(HandOverDevices({Record("a"), Record("b")}, keepCopy, result.Get()), S_OK);
  ASSERT_EQ(result.Type(), VT_ARRAY | VT_VARIANT);
  ASSERT_EQ(made.size(), 2u);
  for (LONG i = 0; i < 2; ++i) {
    // Scoped to the loop so that its reference is gone before the counts are taken below.
    Variant element;
    ASSERT_EQ(::SafeArrayGetElement(V_ARRAY(result.Get()), &i, element.Get()), S_OK);
    ASSERT_EQ(element.Type(), VT_DISPATCH);
    EXPECT_EQ(V_DISPATCH(element.Get()), made[i].Get());
    EXPECT_EQ(SerialOf(V_DISPATCH(element.Get())), i == 0 ? L"a" : L"b");
  }
  EXPECT_EQ(ReferencesOf(made[0].Get()), 2u);  // ours and the array's
  result.Clear();
  EXPECT_EQ(ReferencesOf(made[0].Get()), 1u);
}

TEST_F(DeviceArrayTest, FailedCreationLeavesTheResultAloneAndReleasesTheOthers) {
  std::vector<ComPtr<IDispatch>> made;
  const DeviceMaker failSecond = [&](DeviceRecord&& record, ComPtr<IDispatch>& out) {
    // The first call finds made empty and succeeds; the second fails, after one object already
    // exists and with a third record still waiting.
    if (!made.empty()) return E_OUTOFMEMORY;
    const HRESULT hr = MakeDeviceObject(std::move(record), out);
    made.push_back(out);
    return hr;
  };
  VARIANT result;
  V_VT(&result) = VT_EMPTY;
  EXPECT_EQ(HandOverDevices({Record("a"), Record("b"), Record("c")}, failSecond, &result), E_OUTOFMEMORY);
  EXPECT_EQ(V_VT(&result), VT_EMPTY);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(ReferencesOf(made[0].Get()), 1u);  // only ours is left
}

TEST_F(DeviceArrayTest, NoRecordsGiveAnArrayWithoutElements) {
  Variant result;
  ASSERT_EQ(HandOverDevices({}, MakeDeviceObject, result.Get()), S_OK);
  ASSERT_EQ(result.Type(), VT_ARRAY | VT_VARIANT);
  // Both start at values the checks below reject, so a bounds call that wrote nothing would fail
  // the test. Bounds 0 and -1 mean -1 - 0 + 1 = 0 elements.
  LONG lower = -1, upper = 0;
  ::SafeArrayGetLBound(V_ARRAY(result.Get()), 1, &lower);
  ::SafeArrayGetUBound(V_ARRAY(result.Get()), 1, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, -1);
}

}  // namespace
}  // namespace calvix::devices
