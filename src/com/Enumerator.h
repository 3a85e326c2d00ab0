#pragma once
// The one enumerator template of the server (IEnumVARIANT, IEnumConnections, ...): a position
// over a list of items that something else keeps alive, handing each item out as an element
// the caller owns. CopyOut(item, element) says how; it is found by argument-dependent lookup, so
// a subsystem declares its own next to its item type. The element types are prepared and
// cleared by InitElement and ClearElement below.
#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "com/ComObject.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"
#include "platform/Status.h"

namespace calvix::com {

inline void InitElement(VARIANT* element) { ::VariantInit(element); }
inline void ClearElement(VARIANT* element) { ::VariantClear(element); }
template <class I>
void InitElement(I** element) {
  *element = nullptr;
}
template <class I>
void ClearElement(I** element) {
  if (*element) (*element)->Release();
  *element = nullptr;
}

inline void InitElement(CONNECTDATA* element) { *element = CONNECTDATA{}; }
inline void ClearElement(CONNECTDATA* element) {
  if (element->pUnk) element->pUnk->Release();
  *element = CONNECTDATA{};
}

// Objects go out with a new reference, names as a new copy.
inline HRESULT CopyOut(const Variant& item, VARIANT* element) {
  return ::VariantCopy(element, const_cast<VARIANT*>(item.Get()));
}
inline HRESULT CopyOut(const Bstr& item, VARIANT* element) {
  BSTR copy = ::SysAllocStringLen(item.Get(), item.Length());
  if (!copy) return Fail(E_OUTOFMEMORY);
  V_VT(element) = VT_BSTR;
  V_BSTR(element) = copy;
  return S_OK;
}
template <class I>
HRESULT CopyOut(const ComPtr<I>& item, I** element) {
  return item.CopyTo(element);
}

// Keeps a COM object alive for as long as an enumerator (or one of its clones) needs it.
inline std::shared_ptr<const void> KeepAlive(ComPtr<IUnknown> owner) {
  return std::shared_ptr<IUnknown>(owner.Detach(), [](IUnknown* unknown) {
    if (unknown) unknown->Release();
  });
}

template <class Enumeration, class Element, class Item>
class Enumerator : public ObjectRoot<>, public Enumeration {
 public:
  using Interfaces = InterfaceMap<Also<Enumeration>>;
  using Items = std::vector<Item>;

  // keeper keeps *items alive; the list must not change while the enumerator exists.
  Enumerator(std::shared_ptr<const void> keeper, const Items* items, std::size_t position)
      : keeper_(std::move(keeper)), items_(items), position_(position) {}

  STDMETHODIMP Next(ULONG requested, Element* targets, ULONG* fetched) override {
    if (!targets || (!fetched && requested != 1)) return Fail(E_POINTER);
    if (fetched) *fetched = 0;
    const std::size_t start = position_;
    ULONG copied = 0;
    for (; copied < requested && position_ < items_->size(); ++copied, ++position_) {
      InitElement(&targets[copied]);
      const HRESULT hr = CopyOut((*items_)[position_], &targets[copied]);
      if (FAILED(hr)) {
        for (ULONG written = 0; written <= copied; ++written) ClearElement(&targets[written]);
        position_ = start;
        return hr;
      }
    }
    if (fetched) *fetched = copied;
    return copied < requested ? S_FALSE : S_OK;
  }

  STDMETHODIMP Skip(ULONG count) override {
    const std::size_t remaining = items_->size() - position_;
    position_ += std::min<std::size_t>(remaining, count);
    return count > remaining ? S_FALSE : S_OK;
  }

  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }

  STDMETHODIMP Clone(Enumeration** out) override {
    if (!out) return Fail(E_POINTER);
    *out = nullptr;
    return Make(keeper_, items_, position_, out);
  }

  // A new enumerator handed out with one reference.
  template <class Out>
  static HRESULT Make(std::shared_ptr<const void> keeper, const Items* items, std::size_t position, Out** out) {
    if (!out) return Fail(E_POINTER);
    *out = nullptr;
    ComPtr<ComObject<Enumerator>> enumerator;
    CALVIX_RETURN_IF_FAILED(MakeObject<Enumerator>(enumerator, std::move(keeper), items, position));
    *out = static_cast<Enumeration*>(enumerator.Detach());
    return S_OK;
  }

  // Over a list that the enumerator shares ownership of.
  static HRESULT Make(std::shared_ptr<const Items> items, Enumeration** out) {
    const Items* list = items.get();
    return Make(std::shared_ptr<const void>(std::move(items)), list, 0, out);
  }

 private:
  std::shared_ptr<const void> keeper_;
  const Items* items_;
  std::size_t position_;
};

}  // namespace calvix::com
