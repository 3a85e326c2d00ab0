#pragma once
// One holder per dual interface per process: the interface's type information from the
// registered library, loaded on first use, and a cache of its member names.
#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "platform/ComPtr.h"

namespace calvix {

class TypeInfoHolder {
 public:
  explicit TypeInfoHolder(const IID& iid) : iid_(iid) {}
  TypeInfoHolder(const TypeInfoHolder&) = delete;
  TypeInfoHolder& operator=(const TypeInfoHolder&) = delete;

  // Loads on first use; the returned pointer stays valid until the module unloads.
  HRESULT Load(LCID locale, ITypeInfo** borrowed);
  HRESULT GetTypeInfo(LCID locale, ITypeInfo** out);
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, LCID locale, DISPID* ids);
  HRESULT Invoke(IDispatch* self, DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError);

 private:
  struct CachedName {
    std::wstring name;
    DISPID id;
  };
  HRESULT LoadLocked(LCID locale);
  HRESULT BuildNameCache();
  void Unload();

  const IID& iid_;
  ComPtr<ITypeInfo> info_;
  std::vector<CachedName> names_;
  bool cached_ = false;
  bool onCleanupList_ = false;
  std::atomic<bool> ready_{false};  // set once info_ and names_ are complete
};

// The library every holder loads from.
const GUID& CalvixLibraryId();
constexpr WORD kLibraryMajor = 1;
constexpr WORD kLibraryMinor = 0;

// The holder of an interface. It is never destroyed: the module's clean-up list releases
// what it loaded when the library unloads, after every static of the library is gone.
template <class Interface>
TypeInfoHolder& TypeInfoOf() {
  alignas(TypeInfoHolder) static unsigned char storage[sizeof(TypeInfoHolder)];
  static TypeInfoHolder* holder = new (storage) TypeInfoHolder(__uuidof(Interface));
  return *holder;
}

}  // namespace calvix
