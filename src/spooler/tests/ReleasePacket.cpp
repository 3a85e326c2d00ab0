// Not a test by itself: the other process of SpoolerEventsTest. It releases the marshalled
// packet held in the file it is given (CoReleaseMarshalData, from its multithreaded apartment),
// as a process that received a packet and will never read it does, and exits with the status.
#include <windows.h>
#include <objbase.h>

#include <vector>

#include "platform/ComPtr.h"
#include "platform/Handles.h"

namespace {

HRESULT ReleasePacketIn(const std::vector<BYTE>& bytes) {
  calvix::ComPtr<IStream> stream;
  HRESULT hr = ::CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
  if (FAILED(hr)) return hr;
  ULONG written = 0;
  hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  LARGE_INTEGER start{};
  hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  return ::CoReleaseMarshalData(stream.Get());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return static_cast<int>(E_INVALIDARG);
  std::vector<BYTE> bytes(64 * 1024);
  DWORD read = 0;
  {
    calvix::UniqueHandle file(
        ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file || !::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
      return static_cast<int>(HRESULT_FROM_WIN32(::GetLastError()));
  }
  bytes.resize(read);
  const HRESULT joined = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(joined)) return static_cast<int>(joined);
  const HRESULT released = ReleasePacketIn(bytes);
  ::CoUninitialize();
  return static_cast<int>(released);
}
