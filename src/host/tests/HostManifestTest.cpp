// calvixhost.exe carries an application manifest: it runs as its caller (so Windows gives it no
// file and registry virtualization) and names the systems it supports. Read from the built
// program's resource, as the loader reads it.
#include <regex>
#include <string>
#include <string_view>

#include "platform/Handles.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

// The host sits in the folder above this test's.
std::wstring HostPath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length < MAX_PATH ? length : 0);
  folder.resize(folder.find_last_of(L'\\'));
  folder.resize(folder.find_last_of(L'\\') + 1);
  return folder + L"calvixhost.exe";
}

std::string ManifestOf(const std::wstring& program) {
  UniqueLibrary image(::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!image) return {};
  const HRSRC found = ::FindResourceW(image.Get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  if (!found) return {};
  const HGLOBAL loaded = ::LoadResource(image.Get(), found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  return data ? std::string(static_cast<const char*>(data), ::SizeofResource(image.Get(), found)) : std::string();
}

TEST(HostManifestTest, RunsAsItsCallerWithoutVirtualization) {
  const std::string manifest = ManifestOf(HostPath());
  ASSERT_FALSE(manifest.empty()) << "no manifest resource in calvixhost.exe";
  EXPECT_TRUE(std::regex_search(manifest, std::regex(R"(<trustInfo\s+xmlns="urn:schemas-microsoft-com:asm.v3">)")));
  EXPECT_TRUE(std::regex_search(manifest,
                                std::regex(R"(<requestedExecutionLevel\s+level="asInvoker"\s+uiAccess="false"\s*/>)")));
}

TEST(HostManifestTest, NamesTheSupportedSystems) {
  const std::string manifest = ManifestOf(HostPath());
  for (const char* id : {"35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                         "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
    EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"{") + id + "}\"/>"), std::string::npos) << id;
}

}  // namespace
}  // namespace calvix::test
