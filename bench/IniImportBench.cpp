// Benchmark, not a test: WriteIniFromXml of a document of SECTIONS sections of 5 entries into a
// file that does not exist yet, beside what writes the same bytes otherwise, each into its own
// new file (a write of an unchanged value would skip the rewrite and measure nothing):
//   calvix    the import, through the dual interface (the document is loaded before the clock)
//   sections  one WritePrivateProfileSectionA per section from C++ (the floor of the import)
//   entries   one WritePrivateProfileStringA per entry from C++ (what an entry-by-entry import costs)
//   fso       Scripting.FileSystemObject: CreateTextFile, Write of the whole text, Close (the peer)
// Every contender must leave the same bytes. Prints "import MODE SECTIONS SECONDS" per mode.
//   scripts/wine-run.sh build/win32/wineprefix build/win32/bench/IniImportBench.exe 1000 calvix fso
#include <windows.h>
#include <msxml.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "BenchClock.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "testkit/ComTestKit.h"

namespace {

using namespace calvix;
using namespace calvix::test;

constexpr int kEntries = 5;

std::string TempIniPath() {
  char folder[MAX_PATH];
  ::GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "calvix-bench-import.ini";
}

std::string SectionName(int s) { return "Section" + std::to_string(s); }
std::string Key(int k) { return "Key" + std::to_string(k); }
std::string Value(int s, int k) { return "value " + std::to_string(s * kEntries + k); }

// The file every contender must leave.
std::string IniText(int sections) {
  std::string text;
  for (int s = 0; s < sections; ++s) {
    text.append("[").append(SectionName(s)).append("]\r\n");
    for (int k = 0; k < kEntries; ++k) text.append(Key(k)).append("=").append(Value(s, k)).append("\r\n");
  }
  return text;
}

std::string XmlText(const std::string& path, int sections) {
  std::string text = "<configuration filepath=\"";
  text.append(path).append("\">");
  for (int s = 0; s < sections; ++s) {
    text.append("<").append(SectionName(s)).append(">");
    for (int k = 0; k < kEntries; ++k)
      text.append("<add key=\"").append(Key(k)).append("\" value=\"").append(Value(s, k)).append("\" />");
    text.append("</").append(SectionName(s)).append(">");
  }
  return text.append("</configuration>");
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ImportWithCalvix(const std::string& path, int sections, double& seconds) {
  ComPtr<IDispatch> util = CreateByProgId(L"Vandrel.OrvIniFileUtil");
  ComPtr<IOrvIniFileUtil> direct;
  if (!util || FAILED(util->QueryInterface(IID_IOrvIniFileUtil, direct.PutVoid()))) return false;
  CLSID clsid{};
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(::CLSIDFromProgID(L"MSXML.DOMDocument", &clsid)) ||
      FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, document.PutVoid())))
    return false;
  const Bstr xml(Wide(XmlText(path, sections)));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  if (FAILED(document->loadXML(xml.Get(), &loaded)) || loaded != VARIANT_TRUE) return false;
  ComPtr<IDispatch> dispatch;
  document->QueryInterface(IID_IDispatch, dispatch.PutVoid());
  HRESULT hr = E_FAIL;
  seconds = bench::Seconds([&] { hr = direct->WriteIniFromXml(dispatch.Get()); });
  return SUCCEEDED(hr);
}

bool WriteSections(const std::string& path, int sections, double& seconds) {
  bool ok = true;
  seconds = bench::Seconds([&] {
    for (int s = 0; s < sections && ok; ++s) {
      std::string lines;
      for (int k = 0; k < kEntries; ++k) lines.append(Key(k)).append("=").append(Value(s, k)).push_back('\0');
      lines.push_back('\0');
      ok = ::WritePrivateProfileSectionA(SectionName(s).c_str(), lines.c_str(), path.c_str()) != FALSE;
    }
  });
  return ok;
}

bool WriteEntries(const std::string& path, int sections, double& seconds) {
  bool ok = true;
  seconds = bench::Seconds([&] {
    for (int s = 0; s < sections && ok; ++s)
      for (int k = 0; k < kEntries && ok; ++k)
        ok = ::WritePrivateProfileStringA(SectionName(s).c_str(), Key(k).c_str(), Value(s, k).c_str(), path.c_str()) !=
             FALSE;
  });
  return ok;
}

// The whole text built and written as a script would write it with FileSystemObject.
bool WriteWithFileSystemObject(const std::string& path, int sections, double& seconds) {
  ComPtr<IDispatch> fso = CreateByProgId(L"Scripting.FileSystemObject");
  if (!fso) return false;
  const Bstr file(Wide(path));
  bool ok = false;
  seconds = bench::Seconds([&] {
    const Bstr text(Wide(IniText(sections)));
    CallResult stream = Call(fso.Get(), L"CreateTextFile", {Str(file)});
    if (FAILED(stream.hr) || V_VT(stream.value.Get()) != VT_DISPATCH) return;
    IDispatch* textStream = V_DISPATCH(stream.value.Get());
    ok = SUCCEEDED(Call(textStream, L"Write", {Str(text)}, DISPATCH_METHOD).hr) &&
         SUCCEEDED(Call(textStream, L"Close", {}, DISPATCH_METHOD).hr);
  });
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return std::fprintf(stderr, "usage: IniImportBench SECTIONS MODE...\n"), 2;
  const int sections = std::atoi(argv[1]);
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string path = TempIniPath();
  const std::string expected = IniText(sections);
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string mode = argv[i];
    ::DeleteFileA(path.c_str());
    double seconds = 0;
    bool ok = false;
    if (mode == "calvix")
      ok = ImportWithCalvix(path, sections, seconds);
    else if (mode == "sections")
      ok = WriteSections(path, sections, seconds);
    else if (mode == "entries")
      ok = WriteEntries(path, sections, seconds);
    else if (mode == "fso")
      ok = WriteWithFileSystemObject(path, sections, seconds);
    if (!ok || ReadFileBytes(path) != expected) {
      std::fprintf(stderr, "%s failed or left other bytes\n", mode.c_str());
      status = 1;
      continue;
    }
    std::printf("import %s %d %.4f\n", mode.c_str(), sections, seconds);
    std::fflush(stdout);
  }
  ::DeleteFileA(path.c_str());
  ::CoUninitialize();
  return status;
}
