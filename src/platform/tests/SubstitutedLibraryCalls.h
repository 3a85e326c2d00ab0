#pragma once
// The library load calls replaced for as long as the holder lives.
#include "platform/SystemLibrary.h"

namespace calvix::test {

class SubstitutedLibraryCalls {
 public:
  explicit SubstitutedLibraryCalls(const LibraryLoadCalls& substitute) { SubstituteLibraryLoadCalls(&substitute); }
  ~SubstitutedLibraryCalls() { SubstituteLibraryLoadCalls(nullptr); }
  SubstitutedLibraryCalls(const SubstitutedLibraryCalls&) = delete;
  SubstitutedLibraryCalls& operator=(const SubstitutedLibraryCalls&) = delete;
};

}  // namespace calvix::test
