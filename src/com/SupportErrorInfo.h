#pragma once
// Tells callers that the class's own dual interface leaves error records.
#include <windows.h>
#include <oaidl.h>

namespace calvix::com {

template <class Interface>
class SupportErrorInfoImpl : public ISupportErrorInfo {
 public:
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override { return iid == __uuidof(Interface) ? S_OK : S_FALSE; }
};

}  // namespace calvix::com
