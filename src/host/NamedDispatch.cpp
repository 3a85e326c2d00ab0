#include "host/NamedDispatch.h"

#include "platform/NoThrow.h"
#include "platform/Status.h"

namespace calvix::host {

const VARIANT* DispatchArguments::At(std::size_t index) const {
  if (index >= Count()) return nullptr;
  // With three arguments, index 0 reads rgvarg[2]. The loop then follows references to whole
  // variants, however deeply nested; references to other types are returned as they are.
  const VARIANT* value = &params_->rgvarg[Count() - 1 - index];  // the last argument comes first
  while (V_VT(value) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(value)) value = V_VARIANTREF(value);
  return value;
}

bool DispatchArguments::IsMissing(std::size_t index) const {
  const VARIANT* value = At(index);
  // An argument skipped in the middle of a call arrives as an error variant with this code, so
  // counting alone would not find it.
  return !value || (V_VT(value) == VT_ERROR && V_ERROR(value) == DISP_E_PARAMNOTFOUND);
}

HRESULT ArgumentAsLong(const VARIANT& value, LONG* out) {
  VARIANT converted;
  ::VariantInit(&converted);
  // Strings and other convertible types are accepted too; on failure out is left untouched.
  const HRESULT hr = ::VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, VT_I4);
  if (FAILED(hr)) return hr;
  *out = V_I4(&converted);
  return S_OK;
}

HRESULT ArgumentAsText(const VARIANT& value, Bstr* out) {
  Variant converted;
  // Booleans read True and False, as the languages print them.
  CALVIX_RETURN_IF_FAILED(
      ::VariantChangeType(converted.Get(), const_cast<VARIANT*>(&value), VARIANT_ALPHABOOL, VT_BSTR));
  *out = Bstr::Attach(V_BSTR(converted.Get()));
  // The string now belongs to out, so the variant must no longer claim it.
  V_VT(converted.Get()) = VT_EMPTY;
  return S_OK;
}

// Takes only variants that already hold an object, directly or by reference, with no conversion.
// On success the caller owns one reference; otherwise out is null.
HRESULT ArgumentAsObject(const VARIANT& value, IUnknown** out) {
  *out = nullptr;
  IUnknown* object = nullptr;
  switch (V_VT(&value)) {
    case VT_DISPATCH:
      object = V_DISPATCH(&value);
      break;
    case VT_UNKNOWN:
      object = V_UNKNOWN(&value);
      break;
    case VT_BYREF | VT_DISPATCH:
      object = V_DISPATCHREF(&value) ? *V_DISPATCHREF(&value) : nullptr;
      break;
    case VT_BYREF | VT_UNKNOWN:
      object = V_UNKNOWNREF(&value) ? *V_UNKNOWNREF(&value) : nullptr;
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  // Kept apart from the type mismatch: the type was right, but there is no object.
  if (!object) return E_POINTER;  // Nothing
  object->AddRef();
  *out = object;
  return S_OK;
}

// The strings are allocated here and pass to the receiver of the exception, who frees them. The
// real status travels in scode, since the return value only says that an exception was filled in.
HRESULT RaiseScriptException(EXCEPINFO* exception, HRESULT status, std::wstring_view description) {
  if (!exception) return status;
  *exception = EXCEPINFO{};
  exception->bstrSource = ::SysAllocString(L"calvixhost");
  exception->bstrDescription = ::SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
  exception->scode = status;
  return DISP_E_EXCEPTION;
}

STDMETHODIMP UntypedDispatch::GetTypeInfoCount(UINT* count) {
  CALVIX_RETURN_IF_NULL(count);
  *count = 0;
  return S_OK;
}

// With a count of 0 above, no index is valid.
STDMETHODIMP UntypedDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  CALVIX_RETURN_IF_NULL(info);
  *info = nullptr;
  return DISP_E_BADINDEX;
}

STDMETHODIMP NamedDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  if (count == 0) return S_OK;
  HRESULT hr = S_OK;
  // Doubles as the "not found" mark tested after the loop.
  ids[0] = DISPID_UNKNOWN;
  for (const DispatchMember& member : Members()) {
    if (names[0] && ::lstrcmpiW(names[0], member.name) == 0) {
      ids[0] = member.id;
      break;
    }
  }
  if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  // The members take no named arguments.
  for (UINT i = 1; i < count; ++i) {
    // Entries after the first are parameter names. Each is marked unknown and fails the whole
    // call, even when the member itself was found.
    ids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

STDMETHODIMP NamedDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT*) {
  bool known = false;
  for (const DispatchMember& member : Members()) known = known || member.id == id;
  if (!known) return DISP_E_MEMBERNOTFOUND;
  if (flags & DISPATCH_PROPERTYPUT) {
    // The value comes as the one argument named DISPID_PROPERTYPUT.
    if (!params || params->cArgs != 1 || params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_BADPARAMCOUNT;
    const DISPPARAMS value{params->rgvarg, nullptr, 1, 0};
    return NoThrow([&] { return PutMember(id, *DispatchArguments(&value).At(0), exception); });
  }
  if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
  if (params && params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (result) ::VariantInit(result);
  return NoThrow([&] { return InvokeMember(id, DispatchArguments(params), result, exception); });
}

}  // namespace calvix::host
