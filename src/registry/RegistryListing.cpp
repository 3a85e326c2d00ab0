#include "registry/RegistryListing.h"

#include <cstddef>

#include "registry/RegistryLimits.h"
#include "registry/RegistryStatus.h"

namespace calvix::registry {

namespace {

// A change made while the key was listed stamps it with the clock's time at that moment, which
// lies between readAfter and the end of the listing. The clock moves in ticks (about 15.6 ms on
// Windows), and a key changed twice within one tick keeps one stamp: an unchanged stamp from
// within that span may hide such a change, one from outside it cannot (a stamp later than the
// end is that of a clock since set back).
bool CouldHideAChange(const KeyStamp& before, std::uint64_t ended) {
  return before.lastWrite >= before.readAfter && before.lastWrite <= ended;
}

}  // namespace

std::int32_t ListUnchanged(KeyListingSteps& steps, const std::optional<KeyStamp>& known) {
  for (std::size_t attempt = 0; attempt < kMaxListingAttempts; ++attempt) {
    KeyStamp before;
    if (attempt == 0 && known) {
      before = *known;
    } else {
      before.readAfter = steps.Now();
      if (const std::int32_t status = steps.ReadLastWrite(before.lastWrite); status != 0) return status;
    }
    if (const std::int32_t status = steps.List(); status != 0) return status;
    std::uint64_t after = 0;
    if (const std::int32_t status = steps.ReadLastWrite(after); status != 0) return status;
    if (after != before.lastWrite) continue;  // changed while listed
    if (!CouldHideAChange(before, steps.Now())) return 0;
    steps.WaitUntilAfter(before.lastWrite);  // then the stamp tells a further change apart
  }
  return registry_status::kKeyChangedWhileListed;
}

}  // namespace calvix::registry
