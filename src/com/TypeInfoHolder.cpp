#include "com/TypeInfoHolder.h"

#include <oleauto.h>

#include "calvix/Contract.h"
#include "com/DispatchError.h"
#include "com/Module.h"
#include "platform/AutomationOwners.h"
#include "platform/Bstr.h"
#include "platform/FailureTrace.h"
#include "platform/Handles.h"
#include "platform/Status.h"

namespace calvix::com {

namespace {

// The conventional name of the member that hands out an enumerator over an object's entries.
constexpr std::wstring_view kEnumeratorMember = L"_NewEnum";

// Whether the coclass lists the interface, and whether as its default (not as its events).
enum class Listed { No, Other, Default };

Listed ListingOf(ITypeInfo* coclass, UINT implementedCount, REFIID iid) {
  Listed listed = Listed::No;
  for (UINT i = 0; i < implementedCount; ++i) {
    HREFTYPE reference = 0;
    ComPtr<ITypeInfo> implemented;
    if (FAILED(coclass->GetRefTypeOfImplType(i, &reference)) ||
        FAILED(coclass->GetRefTypeInfo(reference, implemented.Put())))
      continue;
    TypeAttributes attributes;
    if (FAILED(attributes.Load(implemented.Get())) || attributes->guid != iid) continue;
    INT flags = 0;
    coclass->GetImplTypeFlags(i, &flags);
    if (flags & IMPLTYPEFLAG_FSOURCE) continue;
    if (flags & IMPLTYPEFLAG_FDEFAULT) return Listed::Default;
    listed = Listed::Other;
  }
  return listed;
}

// The class that implements the interface according to the library: the coclass whose default
// interface it is, else one that lists it beside another.
CLSID ClassOfInterface(ITypeLib* library, REFIID iid) {
  CLSID found = GUID_NULL;
  const UINT count = library->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    TYPEKIND kind = TKIND_MAX;
    ComPtr<ITypeInfo> coclass;
    if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS ||
        FAILED(library->GetTypeInfo(i, coclass.Put())))
      continue;
    TypeAttributes attributes;
    if (FAILED(attributes.Load(coclass.Get()))) continue;
    const Listed listed = ListingOf(coclass.Get(), attributes->cImplTypes, iid);
    if (listed == Listed::Default) return attributes->guid;
    if (listed == Listed::Other && found == GUID_NULL) found = attributes->guid;
  }
  return found;
}

}  // namespace

const GUID& CalvixLibraryId() { return LIBID_CalvixLib; }

HRESULT TypeInfoHolder::Load(LCID, ITypeInfo** borrowed) {
  *borrowed = nullptr;
  // The acquire pairs with the release store in BuildNameCache: a thread that reads true also sees
  // the finished info_ and names_, so it needs no lock.
  if (!ready_.load(std::memory_order_acquire)) {
    CriticalSectionLock lock(Module().ModuleLock());
    const HRESULT hr = LoadLocked();
    if (FAILED(hr)) return hr;
  }
  *borrowed = info_.Get();
  return S_OK;
}

HRESULT LoadEmbeddedLibrary(ComPtr<ITypeLib>& library) {
  std::wstring path;
  const HRESULT hr = ModuleFilePath(path);
  if (FAILED(hr)) return hr;
  return ::LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.Put());
}

HRESULT TypeInfoHolder::LoadLocked() {
  if (!info_) {
    ComPtr<ITypeLib> library;
    HRESULT hr = LoadEmbeddedLibrary(library);
    if (FAILED(hr)) return hr;
    ComPtr<ITypeInfo> info;
    hr = library->GetTypeInfoOfGuid(iid_, info.Put());
    if (FAILED(hr)) return hr;
    ComPtr<ITypeInfo2> extended;
    if (SUCCEEDED(info.As(extended))) info = ComPtr<ITypeInfo>(extended.Get());
    info_ = info;
    classId_ = ClassOfInterface(library.Get(), iid_);
    if (!onCleanupList_) {
      onCleanupList_ = true;
      Module().AddCleanup([this] { Unload(); });
    }
  }
  return cached_ ? S_OK : BuildNameCache();
}

HRESULT TypeInfoHolder::BuildNameCache() {
  TypeAttributes attributes;
  CALVIX_RETURN_IF_FAILED(attributes.Load(info_.Get()));
  std::vector<CachedName> names;
  std::optional<DISPID> enumeratorId;
  for (UINT i = 0; i < attributes->cFuncs; ++i) {
    FunctionDescription function;
    CALVIX_RETURN_IF_FAILED(function.Load(info_.Get(), i));
    Bstr name;
    CALVIX_RETURN_IF_FAILED(info_->GetDocumentation(function->memid, name.Put(), nullptr, nullptr, nullptr));
    if (name.View() == kEnumeratorMember) enumeratorId = function->memid;
    names.push_back({std::wstring(name.View()), function->memid});
  }
  names_ = std::move(names);
  enumeratorId_ = enumeratorId;
  cached_ = true;
  ready_.store(true, std::memory_order_release);
  return S_OK;
}

void TypeInfoHolder::Unload() {
  ready_.store(false, std::memory_order_release);
  info_.Reset();
  classId_ = GUID_NULL;
  names_.clear();
  enumeratorId_.reset();
  cached_ = false;
}

HRESULT TypeInfoHolder::GetTypeInfo(LCID locale, ITypeInfo** out) {
  if (!out) return Fail(E_POINTER);
  *out = nullptr;
  ITypeInfo* info = nullptr;
  const HRESULT hr = Load(locale, &info);
  if (FAILED(hr)) return hr;
  info->AddRef();
  *out = info;
  return S_OK;
}

// The platform's lookup reads the first name and writes every id without checking either
// array, so both are checked here, for every caller: a request for no names reads nothing.
HRESULT TypeInfoHolder::GetIDsOfNames(LPOLESTR* names, UINT count, LCID locale, DISPID* ids) {
  if (count == 0) return S_OK;
  if (!names || !ids) return Fail(E_POINTER);
  for (UINT i = 0; i < count; ++i) {
    if (!names[i]) return Fail(E_POINTER);
  }
  ITypeInfo* info = nullptr;
  const HRESULT hr = Load(locale, &info);
  if (FAILED(hr)) return hr;
  if (count == 1) {
    const std::wstring_view wanted(names[0]);
    for (const CachedName& cached : names_) {
      if (cached.name == wanted) {
        ids[0] = cached.id;
        return S_OK;
      }
    }
  }
  return info->GetIDsOfNames(names, count, ids);
}

HRESULT TypeInfoHolder::Invoke(IDispatch* self, DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* exception, UINT* argError) {
  ITypeInfo* info = nullptr;
  const HRESULT hr = Load(locale, &info);
  if (FAILED(hr)) return hr;
  if (id == DISPID_NEWENUM && enumeratorId_)
    return InvokeEnumerator(info, self, flags, params, result, exception, argError);
  // Without _NewEnum the type information answers DISPID_NEWENUM as any DISPID it lacks.
  return InvokeMember(info, self, id, flags, params, result, exception, argError);
}

// The type information takes the member's record off the thread into the exception record it is
// given, so it is always given one: a caller that passed none gets the record back on the thread.
HRESULT TypeInfoHolder::InvokeMember(ITypeInfo* info, IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  ExceptionInfo own;
  EXCEPINFO& target = exception ? *exception : own;
  const HRESULT hr = info->Invoke(self, id, flags, params, result, &target, argError);
  if (hr != DISP_E_EXCEPTION) return hr;
  DescribeMemberFailure(target, classId_);
  return exception ? hr : HandOverToThread(own, iid_);
}

// Engines ask for the enumerator as a method (JScript's Enumerator) or as a method or property
// (VBScript's For Each), whichever kind the member has; _NewEnum is a property get, so either
// kind reaches it. A call of any other kind (a put) still finds no member.
HRESULT TypeInfoHolder::InvokeEnumerator(ITypeInfo* info, IDispatch* self, WORD flags, DISPPARAMS* params,
                                         VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  constexpr WORD kEitherGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  if (flags & kEitherGet) flags |= kEitherGet;
  return InvokeMember(info, self, *enumeratorId_, flags, params, result, exception, argError);
}

}  // namespace calvix::com
