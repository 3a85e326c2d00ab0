#include "files/OrvFileUtil.h"

#include <shlobj.h>

#include <string>
#include <vector>

#include "files/FileFacts.h"
#include "files/FileLimits.h"
#include "files/FolderTable.h"
#include "platform/AutomationOwners.h"
#include "platform/ErrorReport.h"
#include "platform/NoThrow.h"
#include "platform/ProcAddress.h"
#include "platform/Status.h"
#include "platform/Strings.h"
#include "platform/SystemLibrary.h"

namespace calvix::files {

namespace {

constexpr DWORD kTextFileReadSize = 65536;

// Every reading member opens its path this way: readers may share it, writers may not, and
// directories open too (backup semantics).
UniqueHandle ReadOpen(const std::string& path) {
  return UniqueHandle(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// For the members whose result depends on the close succeeding.
HRESULT CloseChecked(UniqueHandle& file) { return ::CloseHandle(file.Release()) ? S_OK : StatusFromLastError(); }

// The version functions, looked up at each call in the library of the system folder: version.dll
// is not one of the libraries the system always maps from there, so an import of it would be
// looked for first beside the program that loads this library, or beside this library itself.
struct VersionFunctions {
  UniqueLibrary library{LoadSystemLibrary("version.dll")};
  decltype(&::GetFileVersionInfoSizeA) infoSize =
      ProcAddress<decltype(&::GetFileVersionInfoSizeA)>(library.Get(), "GetFileVersionInfoSizeA");
  decltype(&::GetFileVersionInfoA) info =
      ProcAddress<decltype(&::GetFileVersionInfoA)>(library.Get(), "GetFileVersionInfoA");
  decltype(&::VerQueryValueA) queryValue = ProcAddress<decltype(&::VerQueryValueA)>(library.Get(), "VerQueryValueA");

  bool Complete() const { return infoSize && info && queryValue; }
};

std::string SystemMessage(DWORD error) {
  UniqueLocalMem<char> text;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(text.Put()), 0, nullptr);
  return length && text ? std::string(text.Get(), length) : std::string();
}

// A system query that writes its text into a 260-byte buffer; failure or overflow gives "".
template <class Query>
std::string QueryFolderText(Query query) {
  char buffer[MAX_PATH] = {};
  const UINT length = query(buffer, static_cast<UINT>(sizeof buffer));
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

std::string EnvironmentFolder(const char* variable) {
  return QueryFolderText([variable](char* buffer, UINT size) {
    return static_cast<UINT>(::GetEnvironmentVariableA(variable, buffer, size));
  });
}

// The text of WriteTextFile is no name: it is written with any zero characters it holds, and only
// its size is bounded. A text that does not come out of the conversion whole is refused.
HRESULT ContentText(BSTR content, std::string& out) {
  const std::size_t length = content ? ::SysStringLen(content) : 0;
  if (length > kTextFileContentMaxBytes) return E_INVALIDARG;
  out = FromAutomationString(content);
  if (out.size() > kTextFileContentMaxBytes || (length > 0 && out.empty())) return E_INVALIDARG;
  return S_OK;
}

}  // namespace

FailureRecord RefusedNameRecord() { return FailureRecord{E_INVALIDARG, SystemMessage(ERROR_INVALID_PARAMETER)}; }

HRESULT ReportFailure(const FailureRecord& failure) {
  return ReportError(CLSID_OrvFileUtil, failure.message.c_str(), IID_IOrvFileUtil, failure.status);
}

HRESULT COrvFileUtil::FinalConstruct() {
  wow64_.SwitchRedirectionOffForThread();
  return S_OK;
}

STDMETHODIMP COrvFileUtil::GetFileDate(BSTR Path, BSTR* Date) {
  if (!Date) return E_POINTER;
  return NoThrow([&]() -> HRESULT {
    std::string path;
    CALVIX_RETURN_IF_FAILED(ArgumentText(Path, path, kFilePathMaxBytes));
    UniqueHandle file = ReadOpen(path);
    if (!file) return StatusFromLastError();
    FILETIME written{}, local{};
    SYSTEMTIME time{};
    if (!::GetFileTime(file.Get(), nullptr, nullptr, &written) || !::FileTimeToLocalFileTime(&written, &local))
      return StatusFromLastError();
    if (!::FileTimeToSystemTime(&local, &time)) return StatusFromLastError();
    const std::string text = FileDateText(time.wYear, time.wMonth, time.wDay);
    CALVIX_RETURN_IF_FAILED(CloseChecked(file));
    return ToAutomationString(text, Date);
  });
}

STDMETHODIMP COrvFileUtil::GetFileVersion(BSTR Path, BSTR* Version) {
  if (!Version) return E_POINTER;
  return NoThrow([&]() -> HRESULT {
    std::string path;
    CALVIX_RETURN_IF_FAILED(ArgumentText(Path, path, kVersionPathMaxBytes));
    const VersionFunctions api;
    if (!api.Complete()) return StatusFromLastError();  // the load's or the look-up's error
    DWORD ignored = 0;
    const DWORD size = api.infoSize(path.c_str(), &ignored);
    if (size == 0) return StatusFromLastError();
    std::vector<char> info(size);
    if (!api.info(path.c_str(), 0, size, info.data())) return StatusFromLastError();

    struct Translation {
      WORD language;
      WORD codePage;
    };
    void* value = nullptr;
    UINT length = 0;
    if (api.queryValue(info.data(), "\\VarFileInfo\\Translation", &value, &length) && value &&
        length >= sizeof(Translation)) {
      const auto* first = static_cast<const Translation*>(value);
      const std::string block = FileVersionSubBlock(first->language, first->codePage);
      if (!api.queryValue(info.data(), block.c_str(), &value, &length) || !value) return StatusFromLastError();
      // The stored text ends with its zero terminator, which is not part of the version.
      std::string_view text(static_cast<const char*>(value), length);
      return ToAutomationString(text.substr(0, text.find('\0')), Version);
    }
    if (!api.queryValue(info.data(), "\\", &value, &length) || !value || length < sizeof(VS_FIXEDFILEINFO))
      return StatusFromLastError();
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    return ToAutomationString(FixedVersionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS), Version);
  });
}

STDMETHODIMP COrvFileUtil::GetFileSize(BSTR Path, LONG* Size) {
  if (!Size) return E_POINTER;
  return NoThrow([&]() -> HRESULT {
    std::string path;
    CALVIX_RETURN_IF_FAILED(ArgumentText(Path, path, kFilePathMaxBytes));
    UniqueHandle file = ReadOpen(path);
    if (!file) return StatusFromLastError();
    // Only the low 32 bits, as scripts have always received them: sizes from 2 GiB show negative.
    const DWORD low = ::GetFileSize(file.Get(), nullptr);
    if (low == INVALID_FILE_SIZE) return StatusFromLastError();
    *Size = static_cast<LONG>(low);
    return CloseChecked(file);
  });
}

STDMETHODIMP COrvFileUtil::GetFileAttributes(BSTR Path, BSTR* Attributes) {
  if (!Attributes) return E_POINTER;
  return NoThrow([&]() -> HRESULT {
    std::string path;
    CALVIX_RETURN_IF_FAILED(ArgumentText(Path, path, kFilePathMaxBytes));
    // Opening first proves the file can be read, not only seen.
    UniqueHandle file = ReadOpen(path);
    if (!file) return StatusFromLastError();
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return StatusFromLastError();
    return ToAutomationString(AttributeWords(attributes), Attributes);
  });
}

STDMETHODIMP COrvFileUtil::GetFileSigner(BSTR Path, BSTR* Signer) {
  if (!Signer) return E_POINTER;
  return NoThrow([&] { return SignerText(*signatures_, Path, Signer); });
}

STDMETHODIMP COrvFileUtil::FileExist(BSTR Path, VARIANT_BOOL* Exist) {
  if (!Exist) return E_POINTER;
  return NoThrow([&]() -> HRESULT {
    std::string path;
    CALVIX_RETURN_IF_FAILED(ArgumentText(Path, path, kFilePathMaxBytes));
    UniqueHandle file = ReadOpen(path);
    // Missing, denied and held open by a writer all count as not there.
    *Exist = file ? VARIANT_TRUE : VARIANT_FALSE;
    return file ? CloseChecked(file) : S_OK;
  });
}

STDMETHODIMP COrvFileUtil::ReadTextFile(BSTR FilePath, BSTR* Content) {
  if (!Content) return E_POINTER;
  return NoThrow([&]() -> HRESULT {
    std::string path;
    CALVIX_RETURN_IF_FAILED(ArgumentText(FilePath, path, kFilePathMaxBytes));
    UniqueHandle file = ReadOpen(path);
    if (!file) return StatusFromLastError();
    std::string buffer(kTextFileReadSize, '\0');
    DWORD read = 0;
    if (!::ReadFile(file.Get(), buffer.data(), kTextFileReadSize, &read, nullptr)) return StatusFromLastError();
    return ToAutomationString(TextFileContent(std::string_view(buffer.data(), read), kTextFileReadSize), Content);
  });
}

STDMETHODIMP COrvFileUtil::WriteTextFile(BSTR FilePath, BSTR Content) {
  return NoThrow([&]() -> HRESULT {
    std::string path, text;
    if (FAILED(ArgumentText(FilePath, path, kFilePathMaxBytes)) || FAILED(ContentText(Content, text)))
      return ReportFailure(RefusedNameRecord());
    // Open-always without truncation: the text overwrites the start of an existing file.
    UniqueHandle file(
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return StatusFromLastError();
    DWORD written = 0;
    if (!::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
      return StatusFromLastError();
    if (written != text.size()) {
      file.Reset();
      return ReportError(CLSID_OrvFileUtil, "The bytes written did not match the file size", IID_IOrvFileUtil, S_FALSE);
    }
    return S_OK;
  });
}

STDMETHODIMP COrvFileUtil::GetSpecialFolder(BSTR FolderName, BSTR* FolderPath) {
  if (!FolderPath) return E_POINTER;
  *FolderPath = nullptr;  // the empty string, also when the call fails
  return NoThrow([&]() -> HRESULT {
    // A name with a zero character or beyond the longest of the table is none of the table's.
    std::string name;
    const SpecialFolder* folder =
        SUCCEEDED(ArgumentText(FolderName, name, kSpecialFolderNameMaxBytes)) ? FindSpecialFolder(name) : nullptr;
    if (!folder) {
      ReportError(CLSID_OrvFileUtil, "Special Folder Id not Recognized", IID_IOrvFileUtil, E_FAIL);
      return E_INVALIDARG;
    }
    return ResolveSpecialFolder(*folder, FolderPath);
  });
}

HRESULT COrvFileUtil::ResolveSpecialFolder(const SpecialFolder& folder, BSTR* path) const {
  switch (folder.source) {
    case FolderSource::ProgramFiles:
      if (wow64_.IsWow64()) return ToAutomationString(EnvironmentFolder("ProgramW6432"), path);
      break;
    case FolderSource::ProgramFilesCommon:
      if (wow64_.IsWow64()) return ToAutomationString(EnvironmentFolder("CommonProgramW6432"), path);
      break;
    case FolderSource::SystemDirectory:
      return ToAutomationString(QueryFolderText(::GetSystemDirectoryA), path);
    case FolderSource::SystemWow64Directory:
      return ToAutomationString(
          QueryFolderText([this](char* buffer, UINT size) { return wow64_.SystemWow64Directory(buffer, size); }), path);
    case FolderSource::WindowsDirectory:
      return ToAutomationString(QueryFolderText(::GetWindowsDirectoryA), path);
    case FolderSource::TempPath:
      return ToAutomationString(
          QueryFolderText([](char* buffer, UINT size) { return static_cast<UINT>(::GetTempPathA(size, buffer)); }),
          path);
    case FolderSource::Shell:
      break;
  }
  char buffer[MAX_PATH] = {};
  ::SetLastError(ERROR_SUCCESS);
  if (::SHGetSpecialFolderPathA(nullptr, buffer, folder.shellFolder, FALSE)) return ToAutomationString(buffer, path);
  const DWORD error = ::GetLastError();
  // The shell fails some virtual folders without saying why; the call must still fail, so the
  // record then describes the unspecified failure it returns.
  if (error == ERROR_SUCCESS) {
    const HRESULT status = E_FAIL;
    ReportError(CLSID_OrvFileUtil, SystemMessage(static_cast<DWORD>(status)).c_str(), IID_IOrvFileUtil, status);
    return status;
  }
  ReportError(CLSID_OrvFileUtil, SystemMessage(error).c_str(), IID_IOrvFileUtil, static_cast<HRESULT>(error));
  return StatusFromWin32(static_cast<LONG>(error));
}

}  // namespace calvix::files
