#pragma once
// What the library registers (the expected classes), and snapshots of registry trees, for the registration tests.
#include <windows.h>
#include <oleauto.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/AutomationOwners.h"
#include "platform/Handles.h"
#include "server/Identifiers.h"
#include "testkit/ComTestKit.h"
#include "testkit/ExpectedClasses.h"

namespace calvix::test {
using namespace calvix::server;

inline std::string ClassKey(const ExpectedClass& entry) { return "CLSID\\" + GuidText(entry.clsid); }

inline std::string CategoryKey(const ExpectedClass& entry) {
  return ClassKey(entry) + "\\Implemented Categories\\" + GuidText(kCalvixCategory);
}

inline std::string TypeLibKey() { return "TypeLib\\" + GuidText(LIBID_CalvixLib); }

// ---- Registry snapshots -------------------------------------------------------------------

// Every key (as "path\") and every value (as "path|name") below the given roots, with its data.
using RegistrySnapshot = std::map<std::string, std::string>;

inline void SnapshotValues(HKEY key, const std::string& path, RegistrySnapshot& snapshot) {
  for (DWORD index = 0;; ++index) {
    char name[256];
    // Both lengths are input and output: the call replaces the buffer size with the length found,
    // so they are set anew for each value.
    DWORD nameLength = sizeof name;
    BYTE data[2048];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    if (::RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    // The type is part of the text, so a value whose type alone changed also differs. A REG_SZ has
    // type 1 and is stored as 1: followed by its data, usually with the terminating null. Lengths
    // are given explicitly, so binary data with nulls inside is kept whole. A key's default value
    // has no name, and its entry ends in the bar.
    snapshot[path + "|" + std::string(name, nameLength)] =
        std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), dataSize);
  }
}

// view: 0 for the process's own, or KEY_WOW64_64KEY / KEY_WOW64_32KEY.
inline void SnapshotKey(HKEY parent, const std::string& path, RegistrySnapshot& snapshot, REGSAM view = 0) {
  UniqueHkey key;
  // A key that does not exist adds nothing and is not an error, so a snapshot taken after removal
  // may simply be empty.
  if (::RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ | view, key.Put()) != ERROR_SUCCESS) return;
  // The key gets an entry of its own, so that an empty key can be told from a missing one. The
  // trailing backslash keeps it apart from the value entries.
  snapshot[path + "\\"] = "";
  SnapshotValues(key.Get(), path, snapshot);
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    if (::RegEnumKeyExA(key.Get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    // Each level is opened again from parent with the full path, so the requested view applies all
    // the way down.
    SnapshotKey(parent, path + "\\" + std::string(name, nameLength), snapshot, view);
  }
}

// Reads the interface GUIDs from the registered type library, version 1.0. If that library is not
// registered the list is empty, so it must be called before unregistering.
inline std::vector<std::string> InterfaceKeys() {
  std::vector<std::string> keys;
  ComPtr<ITypeLib> library;
  if (FAILED(::LoadRegTypeLib(LIBID_CalvixLib, 1, 0, LOCALE_NEUTRAL, library.Put()))) return keys;
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    ComPtr<ITypeInfo> info;
    TypeAttributes attr;
    if (FAILED(library->GetTypeInfo(i, info.Put())) || FAILED(attr.Load(info.Get()))) continue;
    // All types except coclasses are listed, including any that never get a key below Interface; a
    // snapshot skips keys it cannot open.
    if (attr->typekind != TKIND_COCLASS) keys.push_back("Interface\\" + GuidText(attr->guid));
  }
  return keys;
}

// All that the library writes: its classes, ProgIDs, AppID, type library and interfaces.
inline std::vector<std::string> LibraryKeys() {
  std::vector<std::string> keys{"AppID\\" + GuidText(kAppId), "AppID\\Calvix.DLL", TypeLibKey()};
  for (const ExpectedClass& entry : kExpectedClasses) {
    keys.push_back(ClassKey(entry));
    keys.push_back(entry.versionedProgId);
    keys.push_back(entry.progId);
  }
  for (std::string& key : InterfaceKeys()) keys.push_back(std::move(key));
  return keys;
}

// The keys as this process sees them below HKEY_CLASSES_ROOT, or below parent in the given view.
inline RegistrySnapshot Snapshot(const std::vector<std::string>& keys, HKEY parent = HKEY_CLASSES_ROOT,
                                 REGSAM view = 0) {
  RegistrySnapshot snapshot;
  // Entries are stored by path, so a key that is listed twice or lies below another listed key
  // still appears once.
  for (const std::string& key : keys) SnapshotKey(parent, key, snapshot, view);
  return snapshot;
}

// ---- The two builds of a 64-bit system ------------------------------------------------------

enum class Build { X86, X64 };

constexpr REGSAM ViewOf(Build build) { return build == Build::X86 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }
inline const char* NameOf(Build build) { return build == Build::X86 ? "32-bit" : "64-bit"; }

// The build beside this process's own: none on a 32-bit system.
inline std::optional<Build> OtherBuild() {
  if (sizeof(void*) == 8) return Build::X86;
  BOOL wow64 = FALSE;
  if (::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64) return Build::X64;
  return std::nullopt;
}

// The file that build is registered from, read through its own view.
inline std::optional<std::string> RegisteredPath(Build build) {
  UniqueHkey key;
  const std::string path = "Software\\Classes\\CLSID\\" + GuidText(CLSID_OrvRegUtil) + "\\InprocServer32";
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | ViewOf(build), key.Put()) != ERROR_SUCCESS)
    return std::nullopt;
  return RegistryDefault(key.Get(), "");
}

// Runs that build's own regsvr32 on its DLL and gives its exit code (-1 when it did not end).
inline int RunRegsvr32(Build build, const std::string& dll, bool unregister) {
  const std::string tool =
      build == Build::X86 ? "C:\\windows\\syswow64\\regsvr32.exe" : "C:\\windows\\system32\\regsvr32.exe";
  std::string commandLine = "\"" + tool + "\" /s " + (unregister ? "/u " : "") + "\"" + dll + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(tool.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    return -1;
  UniqueHandle thread(process.hThread);
  UniqueHandle child(process.hProcess);
  if (::WaitForSingleObject(child.Get(), 60000) != WAIT_OBJECT_0) {
    ::TerminateProcess(child.Get(), 1);
    return -1;
  }
  DWORD code = 1;
  ::GetExitCodeProcess(child.Get(), &code);
  return static_cast<int>(code);
}

// The other build's registration taken away for as long as this lives, for tests of one build's
// registration alone, and given back (before this build registers again) when it goes.
class OtherBuildAway {
 public:
  OtherBuildAway() {
    other_ = OtherBuild();
    if (other_) path_ = RegisteredPath(*other_);
    if (path_ && RunRegsvr32(*other_, *path_, true) != 0)
      ADD_FAILURE() << "cannot unregister the " << NameOf(*other_) << " build";
  }
  ~OtherBuildAway() {
    if (path_ && RunRegsvr32(*other_, *path_, false) != 0)
      ADD_FAILURE() << "cannot register the " << NameOf(*other_) << " build again";
  }
  OtherBuildAway(const OtherBuildAway&) = delete;
  OtherBuildAway& operator=(const OtherBuildAway&) = delete;

 private:
  std::optional<Build> other_;
  std::optional<std::string> path_;
};

}  // namespace calvix::test
