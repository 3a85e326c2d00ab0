#pragma once
// Lifetime of calvixhost's own COM objects (the WScript object, sinks, the site). They use
// the server's interface tables but are not counted by any module: the host is a program.
// Counts are interlocked because the COM runtime may count a sink from another thread.
#include <new>
#include <utility>

#include "com/ComObject.h"

namespace calvix::host {

template <class T>
class HostObject final : public T {
 public:
  template <class... Args>
  explicit HostObject(Args&&... args) : T(std::forward<Args>(args)...) {}
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return com::QueryInterfaceTable<T>(this, iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return this->InternalAddRef(); }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG count = this->InternalRelease();
    if (count == 0) {
      this->MarkDestroying();
      delete this;
    }
    return count;
  }
};

// A new object with one reference, or null when it cannot be made.
template <class T, class... Args>
ComPtr<HostObject<T>> MakeHostObject(Args&&... args) {
  HostObject<T>* object = nullptr;
  try {
    object = new HostObject<T>(std::forward<Args>(args)...);
  } catch (...) {
    return nullptr;
  }
  return ComPtr<HostObject<T>>(object);
}

}  // namespace calvix::host
