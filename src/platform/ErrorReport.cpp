/*
 * Converts the message first, then fills an error record and installs it on the calling thread; a
 * failure while building the record drops the record but still returns the status.
 */
#include "platform/AutomationOwners.h"
#include "platform/ErrorReport.h"

#include <oleauto.h>

#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/Strings.h"

namespace calvix {

HRESULT ReportError(REFCLSID clsid, const char* message, REFIID iid, HRESULT status) {
  if (!message) return E_POINTER;
  std::wstring description;
  try {
    description = ToWide(message);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const HRESULT result = status == S_OK ? DISP_E_EXCEPTION : status;

  ComPtr<ICreateErrorInfo> record;
  if (FAILED(::CreateErrorInfo(record.Put()))) return result;
  record->SetGUID(iid);
  UniqueCoTaskMem<OLECHAR> progId;
  // A class without a registered ProgID leaves the source unset, and the record is still
  // installed.
  if (SUCCEEDED(::ProgIDFromCLSID(clsid, progId.Put())) && progId.Get()) record->SetSource(progId.Get());
  record->SetDescription(description.data());
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(record.As(info))) ::SetErrorInfo(0, info.Get());
  return result;
}

}  // namespace calvix
