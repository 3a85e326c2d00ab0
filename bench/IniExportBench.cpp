// Benchmark, not a test: GetXmlFromIni on a generated INI file of 10,000 sections (3 keys
// each), beside the plain profile calls it is built on, from C++: the section names, then each
// section's lines, with one file-sized buffer kept for all of them (the floor), and with a new
// zero-filled file-sized buffer per section (what reading section by section costs when the
// buffer is not kept). Prints "ini SECONDS_CALVIX SECONDS_FLOOR SECONDS_FRESH SECTIONS" (best of
// three rounds, the contenders in turn within each round).
//   scripts/wine-run.sh build/win32/wineprefix build/win32/bench/IniExportBench.exe
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "BenchClock.h"
#include "ini/ProfileBuffers.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/Handles.h"
#include "testkit/ComTestKit.h"

namespace {

using namespace calvix;
using namespace calvix::test;

constexpr int kSections = 10000;
constexpr int kRounds = 3;

std::string TempIniPath() {
  char folder[MAX_PATH];
  ::GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "calvix-bench-export.ini";
}

bool Generate(const std::string& path) {
  std::string text;
  for (int s = 0; s < kSections; ++s) {
    text += "[Section" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 3; ++k) text += "Key" + std::to_string(k) + "=value " + std::to_string(s * 3 + k) + "\r\n";
  }
  const UniqueHandle file(
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE;
  return ok && written == text.size();
}

DWORD FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA facts{};
  return ::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &facts) ? facts.nFileSizeLow : 0;
}

// Every section's lines through the plain calls; a fresh buffer per section when asked.
size_t PlainExport(const std::string& path, bool freshBufferPerSection) {
  const DWORD size = FileSize(path) + 2;
  std::vector<char> names(size), lines(size);
  const DWORD filled = ::GetPrivateProfileSectionNamesA(names.data(), size, path.c_str());
  size_t lineCount = 0;
  for (const std::string& section : ini::SplitZeroEndedList(std::string_view(names.data(), filled))) {
    std::vector<char> fresh;
    if (freshBufferPerSection) fresh.resize(size);
    char* buffer = freshBufferPerSection ? fresh.data() : lines.data();
    const DWORD got = ::GetPrivateProfileSectionA(section.c_str(), buffer, size, path.c_str());
    lineCount += ini::SplitZeroEndedList(std::string_view(buffer, got)).size();
  }
  return lineCount;
}

}  // namespace

int main() {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string path = TempIniPath();
  if (!Generate(path)) return std::fprintf(stderr, "cannot write %s\n", path.c_str()), 1;
  int status = 0;
  {
    ComPtr<IDispatch> util = CreateByProgId(L"Vandrel.OrvIniFileUtil");
    if (!util) {
      std::fprintf(stderr, "Vandrel.OrvIniFileUtil is not registered\n");
      status = 1;
    } else {
      const Bstr file(std::wstring(path.begin(), path.end()));
      double calvix = 1e30, floor = 1e30, fresh = 1e30;
      size_t floorLines = 0;
      bool exported = true;
      for (int round = 0; round < kRounds && exported; ++round) {
        calvix = std::min(calvix, bench::Seconds([&] {
                            CallResult result = Call(util.Get(), L"GetXmlFromIni", {Str(file)});
                            exported = SUCCEEDED(result.hr) && V_VT(result.value.Get()) == VT_DISPATCH;
                          }));
        floor = std::min(floor, bench::Seconds([&] { floorLines = PlainExport(path, false); }));
        fresh = std::min(fresh, bench::Seconds([&] { PlainExport(path, true); }));
      }
      if (!exported || floorLines != 3u * kSections) {
        std::fprintf(stderr, "export failed (lines %zu)\n", floorLines);
        status = 1;
      } else {
        std::printf("ini %.4f %.4f %.4f %d\n", calvix, floor, fresh, kSections);
      }
    }
  }
  ::DeleteFileA(path.c_str());
  ::CoUninitialize();
  return status;
}
