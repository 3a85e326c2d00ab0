#pragma once
// Size, free space and root of the main drive, the one that holds the Windows directory.
// Every read asks the system anew.
#include "contract/Contract.h"
#include "gate/GatedDispatch.h"
#include "module/ComObject.h"

namespace calvix {

class COrvLogicalDriveInfo : public ObjectRoot<>, public ICalvixObjDispatchImpl<IOrvLogicalDriveInfo> {
 public:
  using Interfaces = InterfaceMap<Dual<IOrvLogicalDriveInfo>>;

  STDMETHODIMP get_MainDriveTotalSize(double* pVal) override;
  STDMETHODIMP get_MainDriveFreeSpace(double* pVal) override;
  STDMETHODIMP get_MainDriveAvailSpace(double* pVal) override;
  STDMETHODIMP get_MainDrivePath(BSTR* pVal) override;
};

}  // namespace calvix
