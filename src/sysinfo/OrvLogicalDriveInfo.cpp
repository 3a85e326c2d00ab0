#include "sysinfo/OrvLogicalDriveInfo.h"

#include <string>

#include "platform/FailureTrace.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"
#include "platform/Strings.h"
#include "sysinfo/DriveRoot.h"

namespace calvix::sysinfo {

namespace {

struct DriveSpace {
  ULARGE_INTEGER availableToCaller{};
  ULARGE_INTEGER total{};
  ULARGE_INTEGER free{};
};

std::string WindowsDirectory() {
  char buffer[512] = {};
  const UINT length = ::GetWindowsDirectoryA(buffer, sizeof buffer);
  // On success the API returns the length without the terminator; for a short buffer it returns
  // the size needed, 512 or more here. That case and a failed call, which returns 0, both yield an
  // empty string.
  return length < sizeof buffer ? std::string(buffer, length) : std::string();
}

HRESULT QueryMainDrive(DriveSpace& space) {
  const std::string root = MainDriveRoot(WindowsDirectory());
  if (root.empty()) return Fail(E_FAIL);
  if (!::GetDiskFreeSpaceExA(root.c_str(), &space.availableToCaller, &space.total, &space.free))
    return StatusFromLastError();
  return S_OK;
}

template <class Pick>
HRESULT ReadSize(double* out, Pick pick) {
  if (!out) return Fail(E_POINTER);
  DriveSpace space;
  CALVIX_RETURN_IF_FAILED(QueryMainDrive(space));
  *out = static_cast<double>(pick(space).QuadPart);
  return S_OK;
}

}  // namespace

STDMETHODIMP COrvLogicalDriveInfo::get_MainDriveTotalSize(double* pVal) {
  return ReadSize(pVal, [](const DriveSpace& s) { return s.total; });
}

STDMETHODIMP COrvLogicalDriveInfo::get_MainDriveFreeSpace(double* pVal) {
  return ReadSize(pVal, [](const DriveSpace& s) { return s.free; });
}

// The free bytes this process may use (quotas applied), as the member's name promises.
STDMETHODIMP COrvLogicalDriveInfo::get_MainDriveAvailSpace(double* pVal) {
  return ReadSize(pVal, [](const DriveSpace& s) { return s.availableToCaller; });
}

STDMETHODIMP COrvLogicalDriveInfo::get_MainDrivePath(BSTR* pVal) {
  if (!pVal) return Fail(E_POINTER);
  return NoThrow([&] { return ToAutomationString(MainDriveRoot(WindowsDirectory()), pVal); });
}

}  // namespace calvix::sysinfo
