#pragma once
// One holder per dual interface per process: the interface's type information from the
// library embedded in the module itself, loaded on first use, and a cache of its member names.
// Never from the library the registry names: that entry can be pointed at any file, whose
// member descriptions would then decide which slot a call reaches and which members the
// gate takes for extended ones. Registration records the same embedded library.
#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/ComPtr.h"

namespace calvix::com {

class TypeInfoHolder {
 public:
  explicit TypeInfoHolder(const IID& iid) : iid_(iid) {}
  TypeInfoHolder(const TypeInfoHolder&) = delete;
  TypeInfoHolder& operator=(const TypeInfoHolder&) = delete;

  // Loads on first use; the returned pointer stays valid until the module unloads. The
  // library is language neutral: every locale gets the same type information.
  HRESULT Load(LCID locale, ITypeInfo** borrowed);
  HRESULT GetTypeInfo(LCID locale, ITypeInfo** out);
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, LCID locale, DISPID* ids);
  // The class whose coclass in the library implements the interface (its default interface
  // first), GUID_NULL when none does; known once the holder is loaded. Error records name it.
  const CLSID& ClassId() const { return classId_; }
  const IID& InterfaceId() const { return iid_; }
  // A member's failure comes back as DISP_E_EXCEPTION with its status and record in the
  // exception record (DispatchError.h); a caller that passes none gets the status itself and
  // the record on the thread.
  // DISPID_NEWENUM, which script engines ask for to walk an object (For Each, Enumerator),
  // reaches the interface's own _NewEnum member when it has one; the library publishes that
  // member under its own DISPID, which name lookups keep answering.
  HRESULT Invoke(IDispatch* self, DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError);

 private:
  struct CachedName {
    std::wstring name;
    DISPID id;
  };
  HRESULT LoadLocked();
  HRESULT BuildNameCache();
  HRESULT InvokeMember(ITypeInfo* info, IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* exception, UINT* argError);
  HRESULT InvokeEnumerator(ITypeInfo* info, IDispatch* self, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError);
  void Unload();

  const IID& iid_;
  CLSID classId_ = GUID_NULL;
  ComPtr<ITypeInfo> info_;
  std::vector<CachedName> names_;
  std::optional<DISPID> enumeratorId_;  // the DISPID of a member named _NewEnum
  bool cached_ = false;
  bool onCleanupList_ = false;
  std::atomic<bool> ready_{false};  // set once info_ and names_ are complete
};

// The library embedded in the module (resource 1 of the module's own file), as every holder
// loads it; it need not be registered.
HRESULT LoadEmbeddedLibrary(ComPtr<ITypeLib>& library);

// The identifier of that library.
const GUID& CalvixLibraryId();

// The holder of an interface. It is never destroyed: the module's clean-up list releases
// what it loaded when the library unloads, after every static of the library is gone.
template <class Interface>
TypeInfoHolder& TypeInfoOf() {
  alignas(TypeInfoHolder) static unsigned char storage[sizeof(TypeInfoHolder)];
  static TypeInfoHolder* holder = new (storage) TypeInfoHolder(__uuidof(Interface));
  return *holder;
}

}  // namespace calvix::com
