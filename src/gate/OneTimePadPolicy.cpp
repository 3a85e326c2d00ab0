/*
 * Issues pads and tests answers against the latest one, holding the lock only while a pad is
 * copied, so that generating, string conversion and reading the configured key happen outside it.
 */
#include "gate/OneTimePadPolicy.h"

#include <ctime>
#include <string>

#include "gate/GateKeySetting.h"
#include "platform/FailureTrace.h"
#include "platform/Strings.h"

namespace calvix::gate {

HRESULT COneTimePadPolicy::GeneratePad(BSTR* out) {
  if (!out) return Fail(E_POINTER);
  *out = nullptr;
  OneTimePad fresh;
  fresh.Generate(static_cast<unsigned>(std::time(nullptr)));
  {
    CriticalSectionLock lock(lock_);
    pad_ = fresh;
  }
  // Works on the local copy, since another thread may have replaced pad_ by now.
  if (fresh.Text().empty()) return Fail(E_UNEXPECTED);
  return ToAutomationString(fresh.Text(), out);
}

bool COneTimePadPolicy::VerifyKey(BSTR answer) {
  std::string text;
  try {
    text = FromAutomationString(answer);
  } catch (...) {
    return false;  // an answer that cannot be read is a wrong one
  }
  OneTimePad current;
  {
    CriticalSectionLock lock(lock_);
    current = pad_;
  }
  return current.Accepts(text, ReadGateKey());
}

}  // namespace calvix::gate
