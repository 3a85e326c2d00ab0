// Which failures get the system's message text when the member left no record.
#include "platform/ErrorReportStatus.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace calvix {
namespace {

TEST(ErrorReportStatusTest, SystemFailuresAreDescribedAndTheMembersOwnStatusesAreNot) {
  struct Case {
    std::uint32_t status;
    bool described;
  };
  for (const Case& c : {
           Case{0x80070002u, true},   // a file or value that is not there
           Case{0x80070005u, true},   // access denied by the system
           Case{0x800700A1u, true},   // a bad path name
           Case{0x8007000Du, true},   // invalid data
           Case{0x80030002u, true},   // a storage status
           Case{0x800B0100u, true},   // a trust status
           Case{0x8007000Eu, false},  // out of memory: no memory for a record
           Case{0x80070057u, false},  // a member's refusal of an argument
           Case{0x80004005u, false},  // E_FAIL
           Case{0x80004001u, false},  // E_NOTIMPL
           Case{0x80004003u, false},  // E_POINTER
           Case{0x8000FFFFu, false},  // E_UNEXPECTED
           Case{0x80020005u, false},  // a dispatcher's type mismatch
           Case{0x8004000Cu, false},  // this library's own interface statuses (a search too complex)
           Case{0x80040002u, false}, Case{0x800A0046u, false},  // a script engine's own number
           Case{0x00000000u, false}, Case{0x00000001u, false},  // S_FALSE
           Case{0x00070002u, false},                            // not a failure
       }) {
    EXPECT_EQ(DescribedBySystemText(c.status), c.described) << std::hex << c.status;
  }
}

}  // namespace
}  // namespace calvix
