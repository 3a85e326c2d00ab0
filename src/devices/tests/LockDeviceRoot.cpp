// usage: LockDeviceRoot.exe KEY   (KEY relative to HKEY_LOCAL_MACHINE)
// Denies everyone read access to KEY, so that opening it for reading fails while the system
// can still create and use the keys below it. Used only in a throwaway prefix.
#include <windows.h>
#include <sddl.h>

#include <cstdio>

#include "platform/AutomationOwners.h"
#include "platform/Handles.h"

using calvix::UniqueHkey;
using calvix::UniqueLocalMem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: LockDeviceRoot KEY\n");
    return 2;
  }
  UniqueHkey key;
  LONG status = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, argv[1], 0, WRITE_DAC, key.Put());
  if (status != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot open %s: %ld\n", argv[1], status);
    return 1;
  }
  UniqueLocalMem<void> descriptor;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(D;;KR;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1,
                                                              descriptor.Put(), nullptr)) {
    std::fprintf(stderr, "cannot build the descriptor: %lu\n", ::GetLastError());
    return 1;
  }
  status = ::RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor.Get());
  key.Reset();
  if (status != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot set the descriptor on %s: %ld\n", argv[1], status);
    return 1;
  }
  UniqueHkey probe;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, argv[1], 0, KEY_READ, probe.Put()) == ERROR_SUCCESS) {
    std::fprintf(stderr, "%s still opens for reading\n", argv[1]);
    return 1;
  }
  return 0;
}
