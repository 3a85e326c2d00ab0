#pragma once
// The pad policy of the gated class objects: one pad per class object, replaced by each
// GeneratePad and tested by VerifyKey against the configured key.
#include <windows.h>
#include <oleauto.h>

#include "gate/OneTimePad.h"
#include "platform/Handles.h"

namespace calvix::gate {

class COneTimePadPolicy {
 public:
  // Seeds from the clock second on the calling thread: two pads of one second are equal.
  // The pad is kept even when the string cannot be allocated.
  HRESULT GeneratePad(BSTR* out);
  // False for a class object that has not issued a pad yet.
  bool VerifyKey(BSTR answer);

  bool Initialized() const { return lock_.Initialized(); }

 private:
  // Hosts in several apartments may share the class object: the lock keeps each of them
  // from reading a pad that another one is still writing.
  CriticalSection lock_;
  OneTimePad pad_;
};

}  // namespace calvix::gate
