#pragma once
// Listing a key's names while other programs may change them. The registry lists by position:
// when a name below the position is removed, every later name moves down one place and the
// listing passes one it never saw (and one added below it is listed twice). A listing is kept only
// when the key's last-write time, which every added or removed name sets, shows that nothing
// changed from before it began until after it ended; otherwise the key is listed again, a bounded
// number of times. Portable: the key and the clock are reached through KeyListingSteps.
#include <cstdint>
#include <optional>

namespace calvix::registry {

// Times are the system's, in its 100-nanosecond units, on the clock that stamps the keys.
struct KeyStamp {
  std::uint64_t lastWrite = 0;
  std::uint64_t readAfter = 0;  // the clock's time just before lastWrite was read
};

class KeyListingSteps {
 public:
  virtual ~KeyListingSteps() = default;
  virtual std::uint64_t Now() = 0;
  // Returns 0 or a failure status.
  virtual std::int32_t ReadLastWrite(std::uint64_t& lastWrite) = 0;
  // Lists every name of the key afresh, dropping what an earlier attempt listed. Returns 0 or a
  // failure status.
  virtual std::int32_t List() = 0;
  // Returns once Now() is later than time, or after a bounded wait.
  virtual void WaitUntilAfter(std::uint64_t time) = 0;
};

// Lists until one listing is known to hold every name that was present throughout it, at most
// kMaxListingAttempts times, then fails with kKeyChangedWhileListed. known is the key's stamp as
// read before the call (by the listing of its parent, say), used instead of reading one for the
// first attempt. A failure of a step ends the call with its status.
std::int32_t ListUnchanged(KeyListingSteps& steps, const std::optional<KeyStamp>& known = std::nullopt);

}  // namespace calvix::registry
