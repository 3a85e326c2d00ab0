/*
 * Checks the drive object's path and sizes against what Windows itself reports for the volume
 * holding the Windows directory, asking the object by ProgID and member name as a script would.
 */
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

class LogicalDriveInfoTest : public ComTest {};

TEST_F(LogicalDriveInfoTest, ReportsTheDriveOfTheWindowsDirectory) {
  ComPtr<IDispatch> drive = CreateByProgId(L"Vandrel.OrvLogicalDriveInfo");
  ASSERT_TRUE(drive);
  CallResult path = Call(drive.Get(), L"MainDrivePath");
  ASSERT_HRESULT_SUCCEEDED(path.hr);
  char windows[MAX_PATH];
  ::GetWindowsDirectoryA(windows, MAX_PATH);
  // The first three characters are the drive root: "C:\Windows" gives "C:\".
  EXPECT_EQ(ToText(*path.value.Get()), std::wstring(windows, windows + 3));

  ULARGE_INTEGER available, total, free;
  ASSERT_TRUE(::GetDiskFreeSpaceExA(std::string(windows, 3).c_str(), &available, &total, &free));
  CallResult totalSize = Call(drive.Get(), L"MainDriveTotalSize");
  CallResult freeSpace = Call(drive.Get(), L"MainDriveFreeSpace");
  CallResult availSpace = Call(drive.Get(), L"MainDriveAvailSpace");
  ASSERT_EQ(totalSize.value.Type(), VT_R8);
  // The volume's size stays put during the test, so it is compared exactly, with the 64-bit byte
  // count converted to the double that VT_R8 carries.
  EXPECT_EQ(V_R8(totalSize.value.Get()), static_cast<double>(total.QuadPart));
  // Free space moves while the test runs; it stays within the volume.
  EXPECT_GT(V_R8(freeSpace.value.Get()), 0.0);
  EXPECT_LE(V_R8(freeSpace.value.Get()), V_R8(totalSize.value.Get()));
  EXPECT_GT(V_R8(availSpace.value.Get()), 0.0);
  EXPECT_LE(V_R8(availSpace.value.Get()), V_R8(totalSize.value.Get()));
}

}  // namespace
}  // namespace calvix::test
