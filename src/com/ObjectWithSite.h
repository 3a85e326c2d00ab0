#pragma once
// The standard site holder: keeps one counted reference to the site it was given.
#include <windows.h>
#include <ocidl.h>

#include "platform/ComPtr.h"

namespace calvix::com {

class ObjectWithSiteImpl : public IObjectWithSite {
 public:
  STDMETHODIMP SetSite(IUnknown* site) override {
    site_ = ComPtr<IUnknown>(site);
    return S_OK;
  }
  STDMETHODIMP GetSite(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!site_) return E_FAIL;
    return site_->QueryInterface(iid, out);
  }

 private:
  ComPtr<IUnknown> site_;
};

}  // namespace calvix::com
