// usage: RegChurn.exe KEY EVENT PAUSE   (KEY relative to HKEY_CURRENT_USER, PAUSE in ms)
// Another program changing a key while the registry utilities list it: deletes and re-creates
// the values and subkeys Churn00..Churn19 of KEY, round after round with PAUSE between rounds,
// never touching its other names. Sets the event EVENT-ready after the first round and stops once
// EVENT is set, or after a minute at most.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Handles.h"

using calvix::UniqueHandle;
using calvix::UniqueHkey;

namespace {

constexpr int kChurnedNames = 20;
constexpr DWORD kLongestRunMs = 60000;

void ChurnOnce(HKEY key) {
  for (int i = 0; i < kChurnedNames; ++i) {
    const std::wstring name = L"Churn" + std::to_wstring(i / 10) + std::to_wstring(i % 10);
    const DWORD data = static_cast<DWORD>(i);
    ::RegDeleteValueW(key, name.c_str());
    ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    ::RegDeleteKeyW(key, name.c_str());
    UniqueHkey subkey;
    ::RegCreateKeyExW(key, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, subkey.Put(), nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: RegChurn KEY EVENT PAUSE\n");
    return 2;
  }
  UniqueHkey key;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, argv[1], 0, KEY_ALL_ACCESS, key.Put()) != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot open the key\n");
    return 1;
  }
  UniqueHandle stop(::OpenEventA(SYNCHRONIZE, FALSE, argv[2]));
  UniqueHandle ready(::OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(argv[2]) + "-ready").c_str()));
  if (!stop.Valid() || !ready.Valid()) {
    std::fprintf(stderr, "cannot open the events\n");
    return 1;
  }
  const DWORD pause = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
  const ULONGLONG end = ::GetTickCount64() + kLongestRunMs;
  ChurnOnce(key.Get());
  ::SetEvent(ready.Get());
  while (::WaitForSingleObject(stop.Get(), pause) == WAIT_TIMEOUT && ::GetTickCount64() < end) ChurnOnce(key.Get());
  return 0;
}
