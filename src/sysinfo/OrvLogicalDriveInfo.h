#pragma once
// Size, free space and root of the main drive, the one that holds the Windows directory.
// Every read asks the system anew.
#include "calvix/Contract.h"
#include "gate/GatedDispatch.h"
#include "com/ComObject.h"

namespace calvix::sysinfo {

class COrvLogicalDriveInfo : public com::ObjectRoot<>, public gate::ICalvixObjDispatchImpl<IOrvLogicalDriveInfo> {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<IOrvLogicalDriveInfo>>;

  STDMETHODIMP get_MainDriveTotalSize(double* pVal) override;
  STDMETHODIMP get_MainDriveFreeSpace(double* pVal) override;
  STDMETHODIMP get_MainDriveAvailSpace(double* pVal) override;
  STDMETHODIMP get_MainDrivePath(BSTR* pVal) override;
};

}  // namespace calvix::sysinfo
