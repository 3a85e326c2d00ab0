#pragma once
// IDispatch for a dual interface, answered from the interface's type-information holder.
#include <windows.h>
#include <oaidl.h>

#include "com/TypeInfoHolder.h"
#include "platform/FailureTrace.h"
#include "platform/NoThrow.h"

namespace calvix::com {

// Described is the interface the type library describes; Interface may extend it with
// vtable-only members that late-bound callers cannot reach. Every call is guarded: the name
// cache and the type information allocate, and no exception may leave through IDispatch.
template <class Interface, class Described = Interface>
class DispatchImpl : public Interface {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return Fail(E_POINTER);
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID locale, ITypeInfo** out) override {
    return NoThrow([&] { return TypeInfoOf<Described>().GetTypeInfo(locale, out); });
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    return NoThrow([&] { return TypeInfoOf<Described>().GetIDsOfNames(names, count, locale, ids); });
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override {
    return NoThrow([&] {
      return TypeInfoOf<Described>().Invoke(static_cast<Described*>(this), id, locale, flags, params, result, exception,
                                            argError);
    });
  }
};

}  // namespace calvix::com
