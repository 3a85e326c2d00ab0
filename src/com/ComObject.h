#pragma once
// Object creation and lifetime for every class of the server: an implementation class
// derives from ObjectRoot and its interfaces, names its interface table, and leaves
// AddRef/Release/QueryInterface to the wrappers here.
//
//   ComObject<T>        a plain object; its count keeps the module loaded (a program that only
//                       uses the frame, such as the trusted host, takes NotModuleLocked).
//                       A T built on FreeThreadedRoot is called directly from every apartment.
//   AggregatedObject<T> an object inside a controlling outer object.
//   CreateInstance<T>   the instance creator of a class object.
//   MakeObject<T>       an object created by another object, handed back with one reference.
#include <windows.h>
#include <objbase.h>

#include <new>
#include <type_traits>

#include "com/Module.h"
#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"

namespace calvix::com {

struct SingleThreadedCount {
  static ULONG Increment(LONG* count) { return static_cast<ULONG>(++*count); }
  static ULONG Decrement(LONG* count) { return static_cast<ULONG>(--*count); }
};

struct MultiThreadedCount {
  static ULONG Increment(LONG* count) { return static_cast<ULONG>(::InterlockedIncrement(count)); }
  static ULONG Decrement(LONG* count) { return static_cast<ULONG>(::InterlockedDecrement(count)); }
};

// Set on the count while an object is destroyed, so a stray AddRef/Release cannot destroy it twice.
constexpr LONG kDestroyingCount = -(LONG_MAX / 2);

template <class CountPolicy = SingleThreadedCount>
class ObjectRoot {
 public:
  // Hooks a class may hide with its own.
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}

 protected:
  ObjectRoot() = default;
  ~ObjectRoot() = default;
  ULONG InternalAddRef() { return CountPolicy::Increment(&refCount_); }
  ULONG InternalRelease() { return CountPolicy::Decrement(&refCount_); }
  void MarkDestroying() { refCount_ = kDestroyingCount; }

  template <class, class>
  friend class ComObject;
  template <class>
  friend class ContainedObject;
  template <class>
  friend class AggregatedObject;

 private:
  LONG refCount_ = 0;
};

// The root of an object that every apartment of the process calls directly, never through a
// proxy: the free-threaded marshaler, aggregated by ComObject, hands the object itself to any
// apartment that it is marshalled to within the process. Only for objects that do not change
// once anyone else can see them and that hold nothing belonging to one apartment; their count
// is interlocked. Should the marshaler not be created, the object is an ordinary one.
class FreeThreadedRoot : public ObjectRoot<MultiThreadedCount> {
 protected:
  FreeThreadedRoot() = default;
  ~FreeThreadedRoot() = default;

 private:
  template <class, class>
  friend class ComObject;
  ComPtr<IUnknown> marshaler_;  // the aggregated marshaler's own IUnknown
};

// Interface table entries. Dual<I> answers I and IDispatch; Dual<I, Base> also Base.
// Also<I> answers I with the object's I part. The first entry also answers IUnknown.
template <class I, class... Bases>
struct Dual {
  template <class T>
  static IUnknown* Unknown(T* self) {
    return static_cast<I*>(self);
  }
  template <class T>
  static void* Find(T* self, REFIID iid) {
    if (iid == __uuidof(I) || iid == IID_IDispatch || ((iid == __uuidof(Bases)) || ...)) return static_cast<I*>(self);
    return nullptr;
  }
};

template <class I>
struct Also {
  template <class T>
  static IUnknown* Unknown(T* self) {
    return static_cast<I*>(self);
  }
  template <class T>
  static void* Find(T* self, REFIID iid) {
    return iid == __uuidof(I) ? static_cast<I*>(self) : nullptr;
  }
};

template <class First, class... Rest>
struct InterfaceMap {
  // Finds the interface without counting; the caller adds the reference.
  template <class T>
  static void* Find(T* self, REFIID iid) {
    if (iid == IID_IUnknown) return First::Unknown(self);
    void* found = First::Find(self, iid);
    ((found = found ? found : Rest::Find(self, iid)), ...);
    return found;
  }
  template <class T>
  static IUnknown* Unknown(T* self) {
    return First::Unknown(self);
  }
};

// Looks the interface up in T's table and counts the reference through the found interface.
template <class T>
HRESULT QueryInterfaceTable(T* self, REFIID iid, void** out) {
  if (!out) return Fail(E_POINTER);
  *out = T::Interfaces::Find(self, iid);
  if (!*out) return E_NOINTERFACE;
  static_cast<IUnknown*>(*out)->AddRef();
  return S_OK;
}

// What a live object holds on the module: a server object keeps the library loaded; an object
// of a program that merely uses the frame holds nothing.
struct ModuleLocked {
  static void Acquire() { Module().Lock(); }
  static void Release() { Module().Unlock(); }
};
struct NotModuleLocked {
  static void Acquire() {}
  static void Release() {}
};

template <class T, class Lifetime = ModuleLocked>
class ComObject final : public T {
 public:
  template <class... Args>
  explicit ComObject(Args&&... args) : T(std::forward<Args>(args)...) {
    Lifetime::Acquire();
    if constexpr (kFreeThreaded) ::CoCreateFreeThreadedMarshaler(Unknown(), this->marshaler_.Put());
  }
  ~ComObject() {
    this->MarkDestroying();
    this->FinalRelease();
  }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if constexpr (kFreeThreaded) {
      if (out && iid == IID_IMarshal && this->marshaler_) return this->marshaler_->QueryInterface(iid, out);
    }
    return QueryInterfaceTable<T>(this, iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return this->InternalAddRef(); }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG count = this->InternalRelease();
    if (count == 0) {
      delete this;
      Lifetime::Release();
    }
    return count;
  }

  // The object's own IUnknown, for callers that hold it as an interface.
  IUnknown* Unknown() { return T::Interfaces::Unknown(static_cast<T*>(this)); }

 private:
  static constexpr bool kFreeThreaded = std::is_base_of_v<FreeThreadedRoot, T>;
};

// T inside an aggregate: every IUnknown call goes to the controlling outer object.
template <class T>
class ContainedObject final : public T {
 public:
  explicit ContainedObject(IUnknown* outer) : outer_(outer) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return outer_->QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }
  HRESULT InnerQueryInterface(REFIID iid, void** out) { return QueryInterfaceTable<T>(this, iid, out); }

 private:
  IUnknown* outer_;  // not counted: the outer object owns the aggregate
};

template <class T>
class AggregatedObject final : public IUnknown {
 public:
  explicit AggregatedObject(IUnknown* outer) : contained_(outer) { Module().Lock(); }
  ~AggregatedObject() {
    contained_.MarkDestroying();
    contained_.FinalRelease();
  }
  AggregatedObject(const AggregatedObject&) = delete;
  AggregatedObject& operator=(const AggregatedObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return Fail(E_POINTER);
    if (iid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return contained_.InnerQueryInterface(iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refCount_)); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG count = ::InterlockedDecrement(&refCount_);
    if (count == 0) {
      refCount_ = kDestroyingCount;
      delete this;
      Module().Unlock();
    }
    return static_cast<ULONG>(count);
  }

  T& Object() { return contained_; }

 private:
  LONG refCount_ = 0;
  ContainedObject<T> contained_;
};

// Runs final construction under a temporary reference, then asks for the interface, which
// takes the first counted reference. On failure the object is destroyed and *out stays null.
template <class Object>
HRESULT FinishCreation(Object& implementation, IUnknown* self, REFIID iid, void** out) {
  self->AddRef();
  HRESULT hr = implementation.FinalConstruct();
  if (SUCCEEDED(hr)) hr = self->QueryInterface(iid, out);
  self->Release();  // destroys the object when construction or the query failed
  return hr;
}

template <class T>
HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return Fail(E_POINTER);
  *out = nullptr;
  if (outer) {
    if (iid != IID_IUnknown) return Fail(CLASS_E_NOAGGREGATION);
    auto* object = new (std::nothrow) AggregatedObject<T>(outer);
    if (!object) return Fail(E_OUTOFMEMORY);
    return FinishCreation(object->Object(), object, iid, out);
  }
  auto* object = new (std::nothrow) ComObject<T>();
  if (!object) return Fail(E_OUTOFMEMORY);
  return FinishCreation(*object, object->Unknown(), iid, out);
}

// An object made by another object; its creator owns the one reference handed back.
template <class T, class Lifetime = ModuleLocked, class... Args>
HRESULT MakeObject(ComPtr<ComObject<T, Lifetime>>& out, Args&&... args) {
  out.Reset();
  auto* object = new (std::nothrow) ComObject<T, Lifetime>(std::forward<Args>(args)...);
  if (!object) return Fail(E_OUTOFMEMORY);
  ComPtr<ComObject<T, Lifetime>> held(object);
  const HRESULT hr = object->FinalConstruct();
  if (FAILED(hr)) return hr;  // held destroys it
  out = std::move(held);
  return S_OK;
}

}  // namespace calvix::com
