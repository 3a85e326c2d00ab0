/*
 * Decides at each dispatched call whether a member may run, going by marks in the type library.
 * CheckExtendedMemberOf turns the DISPID and call flags into a function index, shifts it by the
 * offset that FuncDescOffset measures and the caller's cache keeps, and reads the mark there. Only
 * a marked member depends on the process-wide unlock. RefuseExtendedMember builds the error for a
 * denied call.
 */
#include "gate/GatedDispatch.h"

#include <string>

#include "calvix/Contract.h"
#include "com/DispatchError.h"
#include "gate/ExtendedUnlock.h"
#include "platform/AutomationOwners.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"
#include "platform/Status.h"

namespace calvix::gate {

// Own members come last on either view, so the last function tells the distance.
HRESULT FuncDescOffset(ITypeInfo2* info, UINT* offset) {
  *offset = 0;
  TypeAttributes attributes;
  CALVIX_RETURN_IF_FAILED(attributes.Load(info));
  const UINT functions = attributes->cFuncs;
  if (functions == 0) return S_OK;

  FunctionDescription last;
  CALVIX_RETURN_IF_FAILED(last.Load(info, functions - 1));
  UINT index = 0;
  // With 12 functions on a dispatch view, the last one has description index 11 but gets index 4
  // here, so the offset is 11 - 4 = 7.
  CALVIX_RETURN_IF_FAILED(info->GetFuncIndexOfMemId(last->memid, last->invkind, &index));
  // The subtraction below is unsigned: a larger index would wrap round to a huge offset.
  if (index > functions - 1) return Fail(E_UNEXPECTED);
  *offset = functions - 1 - index;
  return S_OK;
}

HRESULT CheckExtendedMemberOf(com::TypeInfoHolder& holder, std::atomic<LONG>& offsetCache, DISPID id, WORD flags) {
  ITypeInfo* info = nullptr;
  CALVIX_RETURN_IF_FAILED(holder.Load(LOCALE_USER_DEFAULT, &info));
  ComPtr<ITypeInfo2> extended;
  if (FAILED(info->QueryInterface(IID_ITypeInfo2, extended.PutVoid())) || !extended) return Fail(E_NOINTERFACE);

  UINT index = 0;
  CALVIX_RETURN_IF_FAILED(extended->GetFuncIndexOfMemId(id, static_cast<INVOKEKIND>(flags), &index));

  LONG offset = offsetCache.load(std::memory_order_relaxed);
  // Threads that race here measure the same view and store the same value, so relaxed order is
  // enough.
  if (offset < 0) {
    UINT measured = 0;
    CALVIX_RETURN_IF_FAILED(FuncDescOffset(extended.Get(), &measured));
    offset = static_cast<LONG>(measured);
    offsetCache.store(offset, std::memory_order_relaxed);
  }

  // A datum of any value marks the member; at an index past the member list the lookup
  // answers S_OK and an empty datum, which is why the offset must be right.
  Variant datum;
  CALVIX_RETURN_IF_FAILED(
      extended->GetFuncCustData(index + static_cast<UINT>(offset), GUID_ExtendedMember, datum.Get()));
  if (datum.Type() == VT_EMPTY) return S_OK;
  return ExtendedMembersUnlocked() ? S_OK : E_ACCESSDENIED;
}

std::wstring ExtendedMemberRefusal(std::wstring_view member) {
  return std::wstring(member) + L" changes the machine and runs only under the trusted host (calvixhost.exe)";
}

HRESULT RefuseExtendedMember(com::TypeInfoHolder& holder, DISPID id, EXCEPINFO* exception) {
  ITypeInfo* info = nullptr;
  Bstr name;
  if (SUCCEEDED(holder.Load(LOCALE_USER_DEFAULT, &info)))
    info->GetDocumentation(id, name.Put(), nullptr, nullptr, nullptr);
  // When the type information or the name cannot be had, the text starts with a general phrase and
  // the call is refused all the same.
  const std::wstring description = ExtendedMemberRefusal(name.Get() ? name.View() : std::wstring_view(L"This member"));
  return com::RaiseDispatchFailure(E_ACCESSDENIED, holder.ClassId(), holder.InterfaceId(), description, exception);
}

}  // namespace calvix::gate
