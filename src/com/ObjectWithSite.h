#pragma once
// The standard site holder: keeps one counted reference to the site it was given. Objects that
// every apartment calls directly may be given a site by two threads at once, so the reference is
// swapped under a lock; the site's own calls run outside it.
#include <windows.h>
#include <ocidl.h>

#include <utility>

#include "platform/ComPtr.h"
#include "platform/FailureTrace.h"
#include "platform/Handles.h"

namespace calvix::com {

class ObjectWithSiteImpl : public IObjectWithSite {
 public:
  STDMETHODIMP SetSite(IUnknown* site) override {
    ComPtr<IUnknown> given(site);
    {
      SlimLockHold lock(siteLock_);
      std::swap(site_, given);
    }
    return S_OK;  // the site replaced goes here, outside the lock
  }
  STDMETHODIMP GetSite(REFIID iid, void** out) override {
    if (!out) return Fail(E_POINTER);
    *out = nullptr;
    ComPtr<IUnknown> site;
    {
      SlimLockHold lock(siteLock_);
      site = site_;
    }
    if (!site) return Fail(E_FAIL);
    return site->QueryInterface(iid, out);
  }

 private:
  SlimLock siteLock_;
  ComPtr<IUnknown> site_;
};

}  // namespace calvix::com
