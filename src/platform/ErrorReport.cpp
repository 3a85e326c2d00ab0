#include "platform/AutomationOwners.h"
#include "platform/ErrorReport.h"

#include <oleauto.h>

#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"
#include "platform/Strings.h"

namespace calvix {

HRESULT ReportError(REFCLSID clsid, const char* message, REFIID iid, HRESULT status,
                    const std::source_location& where) {
  if (!message) return RecordFailure(E_POINTER, where);
  std::wstring description;
  try {
    description = ToWide(message);
  } catch (const std::bad_alloc&) {
    return RecordFailure(E_OUTOFMEMORY, where);
  }
  const HRESULT result = status == S_OK ? DISP_E_EXCEPTION : status;
  if (FAILED(result)) RecordFailure(result, where);

  ComPtr<ICreateErrorInfo> record;
  if (FAILED(::CreateErrorInfo(record.Put()))) return result;
  record->SetGUID(iid);
  UniqueCoTaskMem<OLECHAR> progId;
  if (SUCCEEDED(::ProgIDFromCLSID(clsid, progId.Put())) && progId.Get()) record->SetSource(progId.Get());
  record->SetDescription(description.data());
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(record.As(info))) ::SetErrorInfo(0, info.Get());
  return result;
}

}  // namespace calvix
