#include "spooler/SpoolerItem.h"

#include "platform/FailureTrace.h"
#include "platform/Strings.h"

namespace calvix::spooler {

HRESULT ReadTextField(const std::string& field, BSTR* out) {
  if (!out) return Fail(E_POINTER);
  BSTR text = nullptr;
  const HRESULT hr = ToAutomationString(field, &text);
  if (SUCCEEDED(hr)) *out = text;
  return hr;
}

}  // namespace calvix::spooler
