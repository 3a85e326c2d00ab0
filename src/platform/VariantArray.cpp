#include "platform/VariantArray.h"

#include "platform/FailureTrace.h"
#include "platform/Strings.h"

namespace calvix {

HRESULT VariantArrayBuilder::Append(const VARIANT& item) {
  Variant copy;
  const HRESULT hr = copy.CopyFrom(item);
  if (FAILED(hr)) return hr;
  items_.push_back(std::move(copy));
  return S_OK;
}

HRESULT VariantArrayBuilder::AppendString(std::string_view text) {
  Variant item;
  BSTR s = nullptr;
  const HRESULT hr = ToAutomationString(text, &s);
  if (FAILED(hr)) return hr;
  V_VT(item.Get()) = VT_BSTR;
  V_BSTR(item.Get()) = s;
  items_.push_back(std::move(item));
  return S_OK;
}

HRESULT VariantArrayBuilder::AppendDispatch(IDispatch* dispatch) {
  // A borrowed view that is not cleared here: the copy made by Append takes the reference the list
  // holds.
  VARIANT item;
  V_VT(&item) = VT_DISPATCH;
  V_DISPATCH(&item) = dispatch;
  return Append(item);
}

HRESULT VariantArrayBuilder::HandOver(VARIANT* out) {
  if (!out) return Fail(E_POINTER);
  SAFEARRAY* array = ::SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items_.size()));
  if (!array) return Fail(E_OUTOFMEMORY);
  VARIANT* slots = nullptr;
  const HRESULT hr = ::SafeArrayAccessData(array, reinterpret_cast<void**>(&slots));
  if (FAILED(hr)) {
    ::SafeArrayDestroy(array);
    return hr;
  }
  for (size_t i = 0; i < items_.size(); ++i) items_[i].MoveTo(&slots[i]);
  ::SafeArrayUnaccessData(array);
  items_.clear();
  ::VariantClear(out);
  V_VT(out) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(out) = array;
  return S_OK;
}

}  // namespace calvix
