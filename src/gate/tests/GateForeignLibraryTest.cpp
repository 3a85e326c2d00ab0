// The registration names the type library by a path anyone with write access to the
// registry can change. Here it names a copy built without the extended-member marks: the
// gate must refuse the extended members all the same, so this process stays locked.
#include "testkit/GateTestHost.h"

#include <string>

#include "platform/AutomationOwners.h"
#include "platform/Handles.h"

namespace calvix::test {
namespace {

// A file of the build or source tree as a Windows path (Wine shows the whole tree on Z:).
std::wstring WindowsPath(const wchar_t* unixPath) {
  std::wstring path = std::wstring(L"Z:") + unixPath;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// The copy of the library without marks.
std::wstring StrippedLibraryPath() { return WindowsPath(CALVIX_STRIPPED_TLB); }

// Points the registered library at another file for as long as it lives.
class RegisteredLibraryRedirect {
 public:
  explicit RegisteredLibraryRedirect(const std::wstring& path) : saved_(ReadPath()) { WritePath(path); }
  ~RegisteredLibraryRedirect() {
    if (!saved_.empty()) WritePath(saved_);
  }
  RegisteredLibraryRedirect(const RegisteredLibraryRedirect&) = delete;
  RegisteredLibraryRedirect& operator=(const RegisteredLibraryRedirect&) = delete;

  bool Saved() const { return !saved_.empty(); }

 private:
  static std::wstring ReadPath() {
    wchar_t data[MAX_PATH] = {};
    DWORD size = sizeof data;
    const std::string narrow = OwnLibraryFileKey();
    const std::wstring key(narrow.begin(), narrow.end());
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
      return {};
    return data;
  }
  static void WritePath(const std::wstring& path) {
    UniqueHkey key;
    if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, OwnLibraryFileKey().c_str(), 0, KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS)
      return;
    ::RegSetValueExW(key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                     static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
  }

  std::wstring saved_;
};

// How many members of IOrvRegUtil carry the mark in the given library.
int MarkedRegistryMembers(ITypeLib* library) {
  ComPtr<ITypeInfo> dispatchView;
  HREFTYPE reference = 0;
  ComPtr<ITypeInfo> interfaceView;
  ComPtr<ITypeInfo2> extended;
  if (FAILED(library->GetTypeInfoOfGuid(IID_IOrvRegUtil, dispatchView.Put())) ||
      FAILED(dispatchView->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference)) ||
      FAILED(dispatchView->GetRefTypeInfo(reference, interfaceView.Put())) || FAILED(interfaceView.As(extended)))
    return -1;
  TypeAttributes attributes;
  if (FAILED(attributes.Load(extended.Get()))) return -1;
  const UINT functions = attributes->cFuncs;
  int marked = 0;
  for (UINT i = 0; i < functions; ++i) {
    Variant datum;
    if (SUCCEEDED(extended->GetFuncCustData(i, GUID_ExtendedMember, datum.Get())) && datum.Type() != VT_EMPTY) ++marked;
  }
  return marked;
}

struct ScriptRun {
  DWORD exitCode = 1;
  std::string output;
};

// The 32-bit script host, named by its full path: on a 64-bit system this thread has had its
// file-system redirection switched off by a file-utility object, and a bare "cscript.exe" would
// then start the 64-bit host from the native system folder, which sees no 32-bit server.
std::wstring ScriptHostPath() {
  wchar_t folder[MAX_PATH] = {};
  if (::GetSystemWow64DirectoryW(folder, MAX_PATH) == 0) ::GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\cscript.exe";
}

// A script under the plain script host, which never unlocks.
ScriptRun RunUnderCscript(const std::wstring& script) {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  const std::wstring outputPath = std::wstring(folder) + L"CalvixForeignLibraryScript.txt";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  ScriptRun run;
  {
    UniqueHandle file(::CreateFileW(outputPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) return {};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = file.Get();
    startup.hStdError = file.Get();
    std::wstring command = L"\"" + ScriptHostPath() + L"\" //nologo \"" + script + L"\"";
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
      return {};
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0) run.output.append(buffer, read);
  }
  ::DeleteFileW(outputPath.c_str());
  return run;
}

// The script's completion line counts every check its plan line ("plan: N") announced, none
// failed: a check whose expression raised was skipped by the engine and is missing from it.
bool RanEveryPlannedCheck(const std::string& output) {
  const std::string planLine = "plan: ";
  const size_t plan = output.find(planLine);
  if (plan == std::string::npos) return false;
  const size_t count = plan + planLine.size();
  const std::string planned = output.substr(count, output.find_first_of("\r\n", count) - count);
  return output.find("\n" + planned + " passed, 0 failed\r\n") != std::string::npos;
}

class GateForeignLibraryTest : public ComTest {};

TEST_F(GateForeignLibraryTest, MarksComeFromTheModuleWhateverTheRegistryNames) {
  ComPtr<ITypeLib> stripped;
  ASSERT_HRESULT_SUCCEEDED(::LoadTypeLibEx(StrippedLibraryPath().c_str(), REGKIND_NONE, stripped.Put()));
  ASSERT_EQ(MarkedRegistryMembers(stripped.Get()), 0) << "the copy still carries marks";

  RegisteredLibraryRedirect redirect(StrippedLibraryPath());
  ASSERT_TRUE(redirect.Saved()) << "the library is not registered";
  ComPtr<ITypeLib> registered;
  ASSERT_HRESULT_SUCCEEDED(::LoadRegTypeLib(LIBID_CalvixLib, 1, 0, LOCALE_NEUTRAL, registered.Put()));
  ASSERT_EQ(MarkedRegistryMembers(registered.Get()), 0) << "the registration does not name the copy";

  PrepareSideEffects();
  const SideEffects before = ReadSideEffects();
  for (const ExtendedMember& member : ExtendedMembers()) {
    ComPtr<IDispatch> object = CreateByProgId(member.progId);
    ASSERT_TRUE(object) << member.progId;
    EXPECT_EQ(InvokeByName(object.Get(), member.name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, member.args),
              E_ACCESSDENIED)
        << member.name;
  }
  EXPECT_EQ(ReadSideEffects(), before);
  CleanSideEffects();
}

// The same under the script engines, with their own flags: the locked-gate scripts pass
// unchanged (cscript ends a script that dies with exit code 0 and no output, so the completion
// line and the plan it must match are required).
TEST_F(GateForeignLibraryTest, LockedScriptsAreRefusedWhateverTheRegistryNames) {
  RegisteredLibraryRedirect redirect(StrippedLibraryPath());
  ASSERT_TRUE(redirect.Saved()) << "the library is not registered";
  for (const wchar_t* script : {CALVIX_GATE_LOCKED_VBS, CALVIX_GATE_LOCKED_JS}) {
    const ScriptRun run = RunUnderCscript(WindowsPath(script));
    EXPECT_EQ(run.exitCode, 0u) << "output:\n" << run.output;
    EXPECT_TRUE(RanEveryPlannedCheck(run.output)) << "output:\n" << run.output;
  }
}

}  // namespace
}  // namespace calvix::test
