// Linked into white-box test programs that compile the server's code into themselves: the
// fixture then also requires that code's module to be unloadable around every test.
#include "com/Module.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

HRESULT InProcessServerCanUnloadNow() { return com::Module().GetLockCount() == 0 ? S_OK : S_FALSE; }

const bool kRegistered = (AddUnloadQuery(&InProcessServerCanUnloadNow), true);

}  // namespace
}  // namespace calvix::test
