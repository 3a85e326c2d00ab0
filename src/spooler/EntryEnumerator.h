#pragma once
// IEnumVARIANT over a list of collection entries. The enumerator holds `owner`, whatever
// keeps the list alive: a private copy for the object collections, the collection itself
// for the print-processor names.
#include <windows.h>
#include <oaidl.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "module/ComObject.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/Status.h"

namespace calvix {

// Entries as an enumerator hands them out: objects with a new reference, names as a new copy.
inline HRESULT CopyEntry(const Variant& entry, VARIANT* target) {
  return ::VariantCopy(target, const_cast<VARIANT*>(entry.Get()));
}

inline HRESULT CopyEntry(const Bstr& entry, VARIANT* target) {
  BSTR copy = ::SysAllocStringLen(entry.Get(), entry.Length());
  if (!copy) return E_OUTOFMEMORY;
  V_VT(target) = VT_BSTR;
  V_BSTR(target) = copy;
  return S_OK;
}

// A private copy of an object collection's entries, answering only to IUnknown.
class EntryListCopy : public ObjectRoot<>, public IUnknown {
 public:
  using Interfaces = InterfaceMap<Also<IUnknown>>;
  std::vector<Variant> entries;
};

template <class Entry>
class EntryEnumerator : public ObjectRoot<>, public IEnumVARIANT {
 public:
  using Interfaces = InterfaceMap<Also<IEnumVARIANT>>;

  EntryEnumerator(ComPtr<IUnknown> owner, const std::vector<Entry>* entries, std::size_t position = 0)
      : owner_(std::move(owner)), entries_(entries), position_(position) {}

  STDMETHODIMP Next(ULONG requested, VARIANT* targets, ULONG* fetched) override {
    if (!targets || (!fetched && requested != 1)) return E_POINTER;
    if (fetched) *fetched = 0;
    ULONG copied = 0;
    const std::size_t start = position_;
    for (; copied < requested && position_ < entries_->size(); ++copied, ++position_) {
      ::VariantInit(&targets[copied]);
      const HRESULT hr = CopyEntry((*entries_)[position_], &targets[copied]);
      if (FAILED(hr)) {
        for (ULONG written = 0; written < copied; ++written) ::VariantClear(&targets[written]);
        position_ = start;
        return hr;
      }
    }
    if (fetched) *fetched = copied;
    return copied < requested ? S_FALSE : S_OK;
  }

  STDMETHODIMP Skip(ULONG count) override {
    const std::size_t remaining = entries_->size() - position_;
    position_ += std::min<std::size_t>(remaining, count);
    return count > remaining ? S_FALSE : S_OK;
  }

  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }

  STDMETHODIMP Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Make(owner_, entries_, position_, out);
  }

  // A new enumerator over entries, kept alive by owner, handed out with one reference.
  template <class Out>
  static HRESULT Make(const ComPtr<IUnknown>& owner, const std::vector<Entry>* entries, std::size_t position,
                      Out** out) {
    ComPtr<ComObject<EntryEnumerator>> enumerator;
    CALVIX_RETURN_IF_FAILED(MakeObject<EntryEnumerator>(enumerator, owner, entries, position));
    *out = static_cast<IEnumVARIANT*>(enumerator.Detach());
    return S_OK;
  }

 private:
  ComPtr<IUnknown> owner_;
  const std::vector<Entry>* entries_;
  std::size_t position_;
};

}  // namespace calvix
