#include "registry/RegistryListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "registry/RegistryLimits.h"
#include "registry/RegistryStatus.h"

namespace calvix::registry {
namespace {

constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005u);

// A key on a coarse clock that moves only as the case says: a name changed during a listing
// stamps the key with the clock's time, as the registry does, so two changes within one tick
// leave one stamp.
struct Scripted {
  std::uint64_t clock = 100;
  std::uint64_t lastWrite = 90;
  int changedListings = 0;  // the first n listings each see a name changed by another program
  std::uint64_t ticksPerListing = 1;
  std::optional<KeyStamp> known;
  std::int32_t listStatus = 0;
  std::int32_t readStatus = 0;
};

class ScriptedKey : public KeyListingSteps {
 public:
  explicit ScriptedKey(const Scripted& script) : script_(script) {}

  std::uint64_t Now() override { return script_.clock; }
  std::int32_t ReadLastWrite(std::uint64_t& lastWrite) override {
    ++reads;
    lastWrite = script_.lastWrite;
    return script_.readStatus;
  }
  std::int32_t List() override {
    ++listings;
    if (listings <= script_.changedListings) script_.lastWrite = script_.clock;
    script_.clock += script_.ticksPerListing;
    return script_.listStatus;
  }
  void WaitUntilAfter(std::uint64_t time) override {
    ++waits;
    script_.clock = std::max(script_.clock, time + 1);
  }

  int reads = 0, listings = 0, waits = 0;

 private:
  Scripted script_;
};

TEST(RegistryListingTest, ListsAgainUntilTheStampShowsNoChangeThenFails) {
  const int most = static_cast<int>(kMaxListingAttempts);
  const struct {
    const char* name;
    Scripted script;
    std::int32_t status;
    int listings, reads, waits;
  } cases[] = {
      {"quiet key", {}, 0, 1, 2, 0},
      {"changed during the first two listings", {.changedListings = 2}, 0, 3, 6, 0},
      {"changed during every listing",
       {.changedListings = most},
       registry_status::kKeyChangedWhileListed,
       most,
       2 * most,
       0},
      // Stamped in the tick the listing began in: a change within that tick would leave the stamp
      // as it was, so the listing is made again once the clock has moved on.
      {"stamped in the current tick, changed unseen",
       {.lastWrite = 100, .changedListings = 1, .ticksPerListing = 0},
       0,
       2,
       4,
       1},
      {"stamped in the current tick, quiet", {.lastWrite = 100, .ticksPerListing = 0}, 0, 2, 4, 1},
      // A clock set back since the key was written: no change made now can carry that stamp.
      {"stamped after the clock", {.lastWrite = 500}, 0, 1, 2, 0},
      {"stamp known from before", {.known = KeyStamp{90, 95}}, 0, 1, 1, 0},
      {"known stamp changed since", {.known = KeyStamp{80, 95}}, 0, 2, 3, 0},
      {"known stamp in the current tick", {.lastWrite = 100, .known = KeyStamp{100, 100}}, 0, 2, 3, 1},
      {"listing fails", {.listStatus = kAccessDenied}, kAccessDenied, 1, 1, 0},
      {"reading the stamp fails", {.readStatus = kAccessDenied}, kAccessDenied, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKey key(c.script);
    EXPECT_EQ(ListUnchanged(key, c.script.known), c.status);
    EXPECT_EQ(key.listings, c.listings);
    EXPECT_EQ(key.reads, c.reads);
    EXPECT_EQ(key.waits, c.waits);
  }
}

}  // namespace
}  // namespace calvix::registry
