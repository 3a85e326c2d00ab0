// usage: LockDeviceRoot.exe KEY   (KEY relative to HKEY_LOCAL_MACHINE)
// Denies everyone read access to KEY, so that opening it for reading fails while the system
// can still create and use the keys below it. Used only in a throwaway prefix.
#include <windows.h>
#include <sddl.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: LockDeviceRoot KEY\n");
    return 2;
  }
  HKEY key = nullptr;
  LONG status = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, argv[1], 0, WRITE_DAC, &key);
  if (status != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot open %s: %ld\n", argv[1], status);
    return 1;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(D;;KR;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    std::fprintf(stderr, "cannot build the descriptor: %lu\n", ::GetLastError());
    ::RegCloseKey(key);
    return 1;
  }
  status = ::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
  ::LocalFree(descriptor);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot set the descriptor on %s: %ld\n", argv[1], status);
    return 1;
  }
  HKEY probe = nullptr;
  status = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, argv[1], 0, KEY_READ, &probe);
  if (status == ERROR_SUCCESS) {
    ::RegCloseKey(probe);
    std::fprintf(stderr, "%s still opens for reading\n", argv[1]);
    return 1;
  }
  return 0;
}
