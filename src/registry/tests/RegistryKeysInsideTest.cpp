// Inside the registry utilities: the handles of the roots a path names are the system's own
// predefined keys, in a 64-bit process as in a 32-bit one.
#include "registry/RegistryKeys.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
using namespace calvix::registry;
namespace {

// A predefined key is a 32-bit value widened with its sign: in a 64-bit process
// HKEY_LOCAL_MACHINE is 0xFFFFFFFF80000002, and 0x80000002 is no key the system knows.
TEST(RegistryRoots, AreThePredefinedKeysOfThisProcess) {
  const struct {
    RegistryRoot root;
    HKEY key;
  } roots[] = {
      {RegistryRoot::ClassesRoot, HKEY_CLASSES_ROOT},     {RegistryRoot::CurrentUser, HKEY_CURRENT_USER},
      {RegistryRoot::LocalMachine, HKEY_LOCAL_MACHINE},   {RegistryRoot::Users, HKEY_USERS},
      {RegistryRoot::CurrentConfig, HKEY_CURRENT_CONFIG},
  };
  for (const auto& row : roots) EXPECT_EQ(RootKey(row.root), row.key) << static_cast<std::uint32_t>(row.root);
}

}  // namespace
}  // namespace calvix::test
