// Benchmark, not a test: GetXmlFromIni on a generated INI file of 10,000 sections (3 keys
// each), beside the plain profile calls it is built on, from C++: the section names, then each
// section's lines, with one file-sized buffer kept for all of them (the floor), and with a new
// zero-filled file-sized buffer per section (what reading section by section costs when the
// buffer is not kept). GetXmlFromIni reads that plain file in one pass; a copy with one comment
// line in its first section it reads with the profile calls. Prints "ini SECONDS_CALVIX
// SECONDS_FLOOR SECONDS_FRESH SECTIONS SECONDS_CALVIX_PROFILE_CALLS" (best of three rounds, the
// contenders in turn within each round).
//   scripts/wine-run.sh build/win32/wineprefix build/win32/bench/IniExportBench.exe
// Large files, one contender per process so that its peak memory is its own:
//   IniExportBench.exe generate SECTIONS [comment]  writes the file (with one comment line)
//   IniExportBench.exe one calvix|floor     reads it once: "ini-one MODE SECONDS PEAK_PRIVATE_BYTES
//                                           PEAK_WORKING_SET_BYTES SECTIONS"
//   IniExportBench.exe remove               deletes it
#include <windows.h>
#include <oleauto.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

bool Generate(const std::string& path, int sections, bool comment = false) {
  std::string text;
  for (int s = 0; s < sections; ++s) {
    text += "[Section" + std::to_string(s) + "]\r\n";
    if (comment && s == 0) text += "; not plain\r\n";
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

// The export of the file by the contender, once; false when it failed.
bool ExportOnce(IDispatch* util, const std::string& path, bool calvix, size_t& sections) {
  if (!calvix) return PlainExport(path, false) > 0;
  const Bstr file(std::wstring(path.begin(), path.end()));
  CallResult result = Call(util, L"GetXmlFromIni", {Str(file)});
  if (FAILED(result.hr) || V_VT(result.value.Get()) != VT_DISPATCH) return false;
  // The document must hold the file's sections: an empty one would mean the text did not load.
  ComPtr<IDispatch> document(V_DISPATCH(result.value.Get()));
  CallResult root = Call(document.Get(), L"documentElement", {}, DISPATCH_PROPERTYGET);
  if (FAILED(root.hr) || V_VT(root.value.Get()) != VT_DISPATCH || !V_DISPATCH(root.value.Get())) return false;
  CallResult children = Call(V_DISPATCH(root.value.Get()), L"childNodes", {}, DISPATCH_PROPERTYGET);
  if (FAILED(children.hr) || V_VT(children.value.Get()) != VT_DISPATCH) return false;
  CallResult length = Call(V_DISPATCH(children.value.Get()), L"length", {}, DISPATCH_PROPERTYGET);
  sections =
      SUCCEEDED(length.hr) && V_VT(length.value.Get()) == VT_I4 ? static_cast<size_t>(V_I4(length.value.Get())) : 0;
  return sections > 0;
}

int MeasureOne(const std::string& path, const std::string& mode) {
  ComPtr<IDispatch> util = CreateByProgId(L"Vandrel.OrvIniFileUtil");
  if (!util) return std::fprintf(stderr, "Vandrel.OrvIniFileUtil is not registered\n"), 1;
  const bool calvix = mode == "calvix";
  size_t sections = 0;
  bool ok = false;
  const double seconds = bench::Seconds([&] { ok = ExportOnce(util.Get(), path, calvix, sections); });
  if (!calvix) {
    std::vector<char> names(FileSize(path) + 2);
    sections = ini::SplitZeroEndedList(
                   std::string_view(names.data(), ::GetPrivateProfileSectionNamesA(
                                                      names.data(), static_cast<DWORD>(names.size()), path.c_str())))
                   .size();
  }
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (!ok || !::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory))
    return std::fprintf(stderr, "export failed\n"), 1;
  std::printf("ini-one %s %.4f %zu %zu %zu\n", mode.c_str(), seconds, static_cast<size_t>(memory.PeakPagefileUsage),
              static_cast<size_t>(memory.PeakWorkingSetSize), sections);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string path = TempIniPath();
  int status = 0;
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "generate") {
    const bool comment = argc > 3 && std::string(argv[3]) == "comment";
    status = argc > 2 && Generate(path, std::atoi(argv[2]), comment) ? 0 : 1;
  } else if (command == "one") {
    status = argc > 2 ? MeasureOne(path, argv[2]) : 2;
  } else if (command == "remove") {
    ::DeleteFileA(path.c_str());
  } else if (!Generate(path, kSections) || !Generate(path + ".commented", kSections, true)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    status = 1;
  } else {
    ComPtr<IDispatch> util = CreateByProgId(L"Vandrel.OrvIniFileUtil");
    if (!util) {
      std::fprintf(stderr, "Vandrel.OrvIniFileUtil is not registered\n");
      status = 1;
    } else {
      const std::string commented = path + ".commented";
      double calvix = 1e30, profileCalls = 1e30, floor = 1e30, fresh = 1e30;
      size_t floorLines = 0, sections = 0, commentedSections = 0;
      bool exported = true;
      for (int round = 0; round < kRounds && exported; ++round) {
        calvix = std::min(calvix, bench::Seconds([&] { exported = ExportOnce(util.Get(), path, true, sections); }));
        profileCalls = std::min(profileCalls, bench::Seconds([&] {
                                  exported = exported && ExportOnce(util.Get(), commented, true, commentedSections);
                                }));
        floor = std::min(floor, bench::Seconds([&] { floorLines = PlainExport(commented, false); }));
        fresh = std::min(fresh, bench::Seconds([&] { PlainExport(commented, true); }));
      }
      if (!exported || floorLines != 3u * kSections || sections != kSections || commentedSections != kSections) {
        std::fprintf(stderr, "export failed (lines %zu, sections %zu and %zu)\n", floorLines, sections,
                     commentedSections);
        status = 1;
      } else {
        std::printf("ini %.4f %.4f %.4f %d %.4f\n", calvix, floor, fresh, kSections, profileCalls);
      }
    }
    ::DeleteFileA(path.c_str());
    ::DeleteFileA((path + ".commented").c_str());
  }
  ::CoUninitialize();
  return status;
}
