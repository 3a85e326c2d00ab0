#pragma once
// Owners for what automation calls hand back to be freed by the caller: the strings of an
// exception record, a type's attributes and a member's description (released through the
// type information that gave them), and task-allocator and local-heap memory.
#include <windows.h>
#include <oaidl.h>

#include <utility>

#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"
#include "platform/UniqueResource.h"

namespace calvix {

// An exception record whose strings are freed with it. It is an EXCEPINFO, so a call fills it
// in through its address and readers use its fields as they are.
struct ExceptionInfo : EXCEPINFO {
  ExceptionInfo() : EXCEPINFO{} {}
  ~ExceptionInfo() { Clear(); }
  ExceptionInfo(const ExceptionInfo&) = delete;
  ExceptionInfo& operator=(const ExceptionInfo&) = delete;
  ExceptionInfo(ExceptionInfo&& other) noexcept : EXCEPINFO(std::exchange(static_cast<EXCEPINFO&>(other), {})) {}
  ExceptionInfo& operator=(ExceptionInfo&&) = delete;

  void Clear() {
    ::SysFreeString(bstrSource);
    ::SysFreeString(bstrDescription);
    ::SysFreeString(bstrHelpFile);
    static_cast<EXCEPINFO&>(*this) = EXCEPINFO{};
  }
};

// A description that a type library or type information object lends out and takes back.
template <class Traits>
class TypeInfoLoan {
 public:
  using Lender = typename Traits::Lender;
  using Pointer = typename Traits::Pointer;

  TypeInfoLoan() = default;
  // Borrows at once; a failed borrow leaves the loan empty.
  template <class... Args>
  explicit TypeInfoLoan(Lender* info, Args... args) {
    Load(info, args...);
  }
  ~TypeInfoLoan() { Reset(); }
  TypeInfoLoan(const TypeInfoLoan&) = delete;
  TypeInfoLoan& operator=(const TypeInfoLoan&) = delete;

  template <class... Args>
  HRESULT Load(Lender* info, Args... args) {
    Reset();
    if (!info) return Fail(E_POINTER);
    Pointer loaned = nullptr;
    const HRESULT hr = Traits::Borrow(info, args..., &loaned);
    if (FAILED(hr)) return hr;
    if (!loaned) return Fail(E_UNEXPECTED);
    info_ = ComPtr<Lender>(info);
    loaned_ = loaned;
    return hr;
  }
  void Reset() {
    if (loaned_) Traits::GiveBack(info_.Get(), loaned_);
    loaned_ = nullptr;
    info_.Reset();
  }

  const auto* Get() const { return loaned_; }
  const auto* operator->() const { return loaned_; }
  const auto& operator*() const { return *loaned_; }
  explicit operator bool() const { return loaned_ != nullptr; }

 private:
  ComPtr<Lender> info_;
  Pointer loaned_ = nullptr;
};

struct TypeAttrTraits {
  using Lender = ITypeInfo;
  using Pointer = TYPEATTR*;
  static HRESULT Borrow(ITypeInfo* info, TYPEATTR** out) { return info->GetTypeAttr(out); }
  static void GiveBack(ITypeInfo* info, TYPEATTR* attributes) { info->ReleaseTypeAttr(attributes); }
};
using TypeAttributes = TypeInfoLoan<TypeAttrTraits>;

struct FuncDescTraits {
  using Lender = ITypeInfo;
  using Pointer = FUNCDESC*;
  static HRESULT Borrow(ITypeInfo* info, UINT index, FUNCDESC** out) { return info->GetFuncDesc(index, out); }
  static void GiveBack(ITypeInfo* info, FUNCDESC* function) { info->ReleaseFuncDesc(function); }
};
using FunctionDescription = TypeInfoLoan<FuncDescTraits>;

struct LibAttrTraits {
  using Lender = ITypeLib;
  using Pointer = TLIBATTR*;
  static HRESULT Borrow(ITypeLib* library, TLIBATTR** out) { return library->GetLibAttr(out); }
  static void GiveBack(ITypeLib* library, TLIBATTR* attributes) { library->ReleaseTLibAttr(attributes); }
};
using LibraryAttributes = TypeInfoLoan<LibAttrTraits>;

// Memory a system call allocated for the caller, freed by the allocator's own function.
template <class T, auto Free>
struct AllocatedMemoryTraits {
  using Handle = T*;
  static Handle Empty() { return nullptr; }
  static bool IsValid(Handle p) { return p != nullptr; }
  static void Close(Handle p) { Free(p); }
};
template <class T>
using UniqueCoTaskMem = UniqueResource<AllocatedMemoryTraits<T, &::CoTaskMemFree>>;
template <class T>
using UniqueLocalMem = UniqueResource<AllocatedMemoryTraits<T, &::LocalFree>>;

}  // namespace calvix
