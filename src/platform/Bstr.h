/*
 * Each class holds one automation resource and frees it in its destructor. Ownership moves but is
 * not copied implicitly: a move leaves the source null or VT_EMPTY, so its destructor has nothing
 * left to free. Both Put methods empty the object before handing out its storage for a call to
 * fill.
 */
#pragma once
// Owning automation string and owning variant.
#include <windows.h>
#include <oleauto.h>

#include <string_view>
#include <utility>

namespace calvix {

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const wchar_t* text) : s_(text ? ::SysAllocString(text) : nullptr) {}
  // Embedded zeros are kept, and an empty view still asks for a zero-length string, whereas a null
  // pointer above gives a null one.
  explicit Bstr(std::wstring_view text) : s_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : s_(other.Detach()) {}
  Bstr& operator=(Bstr&& other) noexcept {
    if (this != &other) Reset(other.Detach());
    return *this;
  }
  ~Bstr() { Reset(); }

  static Bstr Attach(BSTR s) {
    Bstr b;
    b.s_ = s;
    return b;
  }
  BSTR Detach() { return std::exchange(s_, nullptr); }
  BSTR Get() const { return s_; }
  BSTR* Put() {
    Reset();
    return &s_;
  }
  // Takes ownership of s, which must not be the string already held: that one is freed after s is
  // stored.
  void Reset(BSTR s = nullptr) {
    if (BSTR old = std::exchange(s_, s)) ::SysFreeString(old);
  }
  UINT Length() const { return ::SysStringLen(s_); }
  std::wstring_view View() const { return s_ ? std::wstring_view(s_, Length()) : std::wstring_view(); }

 private:
  BSTR s_ = nullptr;
};

class Variant {
 public:
  Variant() { ::VariantInit(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  Variant(Variant&& other) noexcept {
    // The bitwise copy shares any string or interface pointer until the source is reinitialised,
    // which leaves a single owner.
    v_ = other.v_;
    ::VariantInit(&other.v_);
  }
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      Clear();
      v_ = other.v_;
      ::VariantInit(&other.v_);
    }
    return *this;
  }
  ~Variant() { Clear(); }

  VARIANT* Get() { return &v_; }
  const VARIANT* Get() const { return &v_; }
  VARIANT* operator->() { return &v_; }
  const VARIANT* operator->() const { return &v_; }
  VARTYPE Type() const { return V_VT(&v_); }

  // Clears and hands out the variant for an out parameter.
  VARIANT* Put() {
    Clear();
    return &v_;
  }
  void Clear() { ::VariantClear(&v_); }
  HRESULT CopyFrom(const VARIANT& source) { return ::VariantCopy(&v_, const_cast<VARIANT*>(&source)); }
  // Moves the content into *out, which must be initialised (it is cleared first).
  HRESULT MoveTo(VARIANT* out) {
    // On this failure the content stays here, still owned.
    if (!out) return E_POINTER;
    ::VariantClear(out);
    *out = v_;
    ::VariantInit(&v_);
    return S_OK;
  }

 private:
  VARIANT v_;
};

}  // namespace calvix
