#pragma once
// The behaviour the six spooler collections share: an ordered, read-only list with 1-based
// Item, Count and _NewEnum, filled once by a build or a filter; the lookup by name (Find)
// and the filter by a key field (FindForPrinter, FindForMonitor) of the object collections.
#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <string>
#include <vector>

#include "calvix/Contract.h"
#include "com/DispatchImpl.h"
#include "com/ComObject.h"
#include "com/ObjectWithSite.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"
#include "platform/NoThrow.h"
#include "platform/Trace.h"
#include "spooler/EntryEnumerator.h"

namespace calvix::spooler {

// Where Item(index) lies in a list of count entries: E_INVALIDARG below 1, E_FAIL past the end.
inline HRESULT EntryPosition(LONG index, std::size_t count, std::size_t& position) {
  if (index < 1) return Fail(E_INVALIDARG);
  if (static_cast<std::size_t>(index) > count) return Fail(E_FAIL);
  position = static_cast<std::size_t>(index) - 1;
  return S_OK;
}

// A name as keys are compared: up to its first NUL, in the ANSI code page; null is "".
std::string KeyText(BSTR text);

// Whole keys, equal when they differ at most in letter case under the ANSI code page.
bool SameKey(const std::string& a, const std::string& b);

// Reads a key field through the item's interface, as KeyText.
template <class Item>
HRESULT ReadKey(Item* item, HRESULT (STDMETHODCALLTYPE Item::*getter)(BSTR*), std::string& key) {
  Bstr text;
  CALVIX_RETURN_IF_FAILED((item->*getter)(text.Put()));
  key = KeyText(text.Get());
  return S_OK;
}

// Key describes the lookup: `Item`, its item interface; `Read(item, key)`, its key field;
// and, for Find, `Blank(out)`, the blank item a miss returns.
template <class Derived, class Interface>
class ItemCollection : public com::FreeThreadedRoot,
                       public com::DispatchImpl<Interface>,
                       public com::ObjectWithSiteImpl {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<Interface>, com::Also<IObjectWithSite>>;

  STDMETHODIMP get__NewEnum(IUnknown** pVal) override {
    if (!pVal) return Fail(E_POINTER);
    *pVal = nullptr;
    return NoThrow([&] {
      ComPtr<com::ComObject<EntryListCopy>> copy;
      CALVIX_RETURN_IF_FAILED(com::MakeObject<EntryListCopy>(copy));
      copy->entries.reserve(entries_.size());
      for (const Variant& entry : entries_) {
        Variant copied;
        CALVIX_RETURN_IF_FAILED(copied.CopyFrom(*entry.Get()));
        copy->entries.push_back(std::move(copied));
      }
      return EntryEnumerator<Variant>::Make(com::KeepAlive(ComPtr<IUnknown>(copy->Unknown())), &copy->entries, 0, pVal);
    });
  }

  STDMETHODIMP get_Item(LONG Index, VARIANT* pVal) override {
    if (!pVal) return Fail(E_POINTER);
    std::size_t position = 0;
    CALVIX_RETURN_IF_FAILED(EntryPosition(Index, entries_.size(), position));
    ::VariantInit(pVal);
    return ::VariantCopy(pVal, const_cast<VARIANT*>(entries_[position].Get()));
  }

  STDMETHODIMP get_Count(LONG* pVal) override {
    if (!pVal) return Fail(E_POINTER);
    *pVal = static_cast<LONG>(entries_.size());
    return S_OK;
  }

  // Appends the item as a dispatch entry that the collection owns; the caller keeps its reference.
  HRESULT AddItem(IUnknown* item) {
    if (!item) return Fail(E_FAIL);
    ComPtr<IDispatch> dispatch;
    CALVIX_RETURN_IF_FAILED(item->QueryInterface(IID_IDispatch, dispatch.PutVoid()));
    return NoThrow([&] {
      Variant entry;
      V_VT(entry.Get()) = VT_DISPATCH;
      V_DISPATCH(entry.Get()) = dispatch.Detach();
      entries_.push_back(std::move(entry));
      return S_OK;
    });
  }

  std::size_t Size() const { return entries_.size(); }

 protected:
  template <class Key>
  HRESULT FindByName(BSTR name, typename Key::Item** out) const {
    using Item = typename Key::Item;
    if (!out) return Fail(E_POINTER);
    *out = nullptr;
    ComPtr<Item> found;
    const HRESULT hr = NoThrow([&] {
      const std::string wanted = KeyText(name);
      for (const Variant& entry : entries_) {
        ComPtr<Item> item;
        if (!EntryAs(entry, item)) continue;
        std::string key;
        CALVIX_RETURN_IF_FAILED(Key::Read(item.Get(), key));
        if (SameKey(key, wanted)) {
          found = std::move(item);
          break;
        }
      }
      return S_OK;
    });
    if (FAILED(hr)) Trace("Error caught in Find\r\n");
    if (!found) Key::Blank(found);  // a miss, even a traced one, answers with a blank item
    *out = found.Detach();
    return S_OK;
  }

  template <class Key>
  HRESULT FilterBy(const VARIANT& argument, Interface** out) const {
    if (!out) return Fail(E_POINTER);
    *out = nullptr;
    ComPtr<com::ComObject<Derived>> result;
    CALVIX_RETURN_IF_FAILED(com::MakeObject<Derived>(result));
    if (V_VT(&argument) != VT_BSTR && V_VT(&argument) != VT_DISPATCH) return Fail(E_INVALIDARG);
    std::string wanted;
    if (FAILED(NoThrow([&] { return FilterKey<Key>(argument, wanted); }))) {
      Trace("Error caught in Find (type 1)\r\n");
      return Fail(E_FAIL);
    }
    const HRESULT walk = NoThrow([&] {
      for (const Variant& entry : entries_) {
        ComPtr<typename Key::Item> item;
        if (!EntryAs(entry, item)) continue;
        std::string key;
        CALVIX_RETURN_IF_FAILED(Key::Read(item.Get(), key));
        if (SameKey(key, wanted)) CALVIX_RETURN_IF_FAILED(result->AddItem(item.Get()));
      }
      return S_OK;
    });
    if (FAILED(walk)) Trace("Error caught in Find (type 2)\r\n");
    *out = static_cast<Interface*>(result.Detach());
    return S_OK;
  }

 private:
  template <class Item>
  static bool EntryAs(const Variant& entry, ComPtr<Item>& item) {
    IDispatch* object = V_DISPATCH(entry.Get());
    return object && SUCCEEDED(object->QueryInterface(__uuidof(Item), item.PutVoid()));
  }

  // A name, or an item of the filter's kind whose key field is the key.
  template <class Key>
  static HRESULT FilterKey(const VARIANT& argument, std::string& key) {
    if (V_VT(&argument) == VT_BSTR) {
      key = KeyText(V_BSTR(&argument));
      return S_OK;
    }
    IDispatch* object = V_DISPATCH(&argument);
    if (!object) return Fail(E_FAIL);
    ComPtr<typename Key::Item> item;
    CALVIX_RETURN_IF_FAILED(object->QueryInterface(__uuidof(typename Key::Item), item.PutVoid()));
    return Key::Read(item.Get(), key);
  }

  std::vector<Variant> entries_;
};

}  // namespace calvix::spooler
