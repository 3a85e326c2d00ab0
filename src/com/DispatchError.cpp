#include "com/DispatchError.h"

#include <oleauto.h>

#include <string>

#include "platform/ErrorReport.h"
#include "platform/ErrorReportStatus.h"
#include "platform/FailureTrace.h"

namespace calvix::com {

namespace {

bool HoldsRecord(const EXCEPINFO& exception) { return exception.bstrDescription || exception.bstrSource; }

std::wstring_view TextOf(BSTR text) {
  return text ? std::wstring_view(text, ::SysStringLen(text)) : std::wstring_view();
}

// Fills the caller's exception record, whatever it held: what a caller hands in is not read.
void FillException(EXCEPINFO& exception, HRESULT status, std::wstring_view source, std::wstring_view description) {
  exception = EXCEPINFO{};
  exception.scode = status;
  if (!source.empty()) exception.bstrSource = ::SysAllocStringLen(source.data(), static_cast<UINT>(source.size()));
  exception.bstrDescription = ::SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
}

}  // namespace

HRESULT RaiseDispatchFailure(HRESULT status, REFCLSID clsid, REFIID iid, std::wstring_view description,
                             EXCEPINFO* exception) {
  try {
    const std::wstring source = RegisteredProgId(clsid);
    if (!exception) {
      SetThreadErrorRecord(iid, source, description);
      return Fail(status);
    }
    FillException(*exception, status, source, description);
    RecordFailure(status);
    return DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    return Fail(status);  // the status alone, as before any record
  }
}

void DescribeMemberFailure(EXCEPINFO& exception, REFCLSID clsid) {
  if (exception.pfnDeferredFillIn) {
    const auto fillIn = exception.pfnDeferredFillIn;
    exception.pfnDeferredFillIn = nullptr;
    fillIn(&exception);
  }
  if (HoldsRecord(exception) || !DescribedBySystemText(static_cast<std::uint32_t>(exception.scode))) return;
  try {
    const std::wstring description = SystemMessageText(exception.scode);
    if (description.empty()) return;
    ::SysFreeString(exception.bstrHelpFile);  // all a record without description or source can have left
    FillException(exception, exception.scode, RegisteredProgId(clsid), description);
  } catch (const std::bad_alloc&) {
    // The status alone still tells the failure.
  }
}

HRESULT HandOverToThread(const EXCEPINFO& exception, REFIID iid) {
  if (HoldsRecord(exception))
    SetThreadErrorRecord(iid, TextOf(exception.bstrSource), TextOf(exception.bstrDescription));
  return exception.scode != 0 ? exception.scode : DISP_E_EXCEPTION;
}

}  // namespace calvix::com
