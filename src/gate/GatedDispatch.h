#pragma once
// Dispatch for the classes whose extended members are refused until the process is
// unlocked. Which members are extended is read from the type library alone; calls made
// directly through the interface's slots do not pass here and are not gated.
#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <string>
#include <string_view>

#include "com/DispatchImpl.h"
#include "platform/NoThrow.h"

namespace calvix::gate {

// The distance between a member's index as GetFuncIndexOfMemId gives it and its index as
// GetFuncDesc and GetFuncCustData count: on the dispatch view of a dual interface the former
// skips the seven IUnknown and IDispatch members that the latter count, on the interface
// view both agree. Measured on the view itself, so both lookups land on the same member.
HRESULT FuncDescOffset(ITypeInfo2* info, UINT* offset);

// S_OK when the member may run; E_ACCESSDENIED for an extended member while the process is
// locked; otherwise the failure of a lookup (a DISPID or flags that match no member among
// them). offsetCache holds the measured offset of this interface, negative until measured.
HRESULT CheckExtendedMemberOf(com::TypeInfoHolder& holder, std::atomic<LONG>& offsetCache, DISPID id, WORD flags);

// The description of that refusal: what the member does and where it runs. Throws std::bad_alloc.
std::wstring ExtendedMemberRefusal(std::wstring_view member);

// The refusal of an extended member while the process is locked, E_ACCESSDENIED with a record that
// tells what to do (com/DispatchError.h): in the caller's exception record, or on the thread
// for a caller that passed none.
HRESULT RefuseExtendedMember(com::TypeInfoHolder& holder, DISPID id, EXCEPINFO* exception);

template <class Interface>
class ICalvixObjDispatchImpl : public com::DispatchImpl<Interface> {
 public:
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override {
    const HRESULT gate = NoThrow([&] { return CheckExtendedMember(id, flags); });
    if (gate == E_ACCESSDENIED)
      return NoThrow([&] { return RefuseExtendedMember(com::TypeInfoOf<Interface>(), id, exception); });
    if (FAILED(gate)) return gate;  // a lookup's failure: result and exception record stay untouched
    return com::DispatchImpl<Interface>::Invoke(id, iid, locale, flags, params, result, exception, argError);
  }

  // The flags are the call's own: script hosts call a method with the method and the
  // property-get flags together, and a member matches any of its kinds among them.
  HRESULT CheckExtendedMember(DISPID id, WORD flags) {
    static std::atomic<LONG> offset{-1};
    return CheckExtendedMemberOf(com::TypeInfoOf<Interface>(), offset, id, flags);
  }
};

}  // namespace calvix::gate
