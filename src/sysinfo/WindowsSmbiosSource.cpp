/*
 * Fetches raw SMBIOS bytes from Windows by three routes: the firmware table call, a mapped view of
 * physical memory, and a direct read of low addresses. ResolveSystemEntryPoints has to run before
 * the first two, since they call through the function pointers it stores and give an empty result
 * while those are null. An unavailable route is reported as an empty vector or nullopt, whereas
 * memory that cannot be copied throws SmbiosReadFault.
 */
#include "sysinfo/WindowsSmbiosSource.h"

#include <algorithm>

#include "platform/Handles.h"
#include "platform/ProcAddress.h"

namespace calvix::sysinfo {

// The native layouts the section calls take, as ntdll defines them.
struct WindowsSmbiosSource::NativeString {
  // Both lengths count bytes, not characters, and the buffer is borrowed, so the text must outlive
  // this record.
  USHORT length;
  USHORT maximumLength;
  wchar_t* buffer;
};

// The field order and types must match what ntdll reads, and `length` has to hold the size of this
// structure.
struct WindowsSmbiosSource::NativeAttributes {
  ULONG length;
  HANDLE rootDirectory;
  NativeString* objectName;
  ULONG attributes;
  void* securityDescriptor;
  void* securityQualityOfService;
};

namespace {

constexpr DWORD kRawSmbiosProvider = 0x52534D42;  // 'RSMB'
constexpr ACCESS_MASK kSectionMapRead = 0x0004;   // SECTION_MAP_READ
constexpr ULONG kObjectCaseInsensitive = 0x40;    // OBJ_CASE_INSENSITIVE
constexpr DWORD kViewShare = 1;
// The pseudo-handle for the calling process; it needs no closing.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// Stores null in `out` when the name is not found, which is what the later checks on the members
// test for.
template <class Fn>
bool Resolve(HMODULE module, const char* name, Fn& out) {
  out = ProcAddress<Fn>(module, name);
  return out != nullptr;
}

// Copies memory that may turn out unreadable without letting the access fault the process.
std::vector<std::uint8_t> CopyReadableMemory(const void* from, std::size_t length) {
  std::vector<std::uint8_t> bytes(length, 0);
  SIZE_T copied = 0;
  // Reading the own process through this call turns an unreadable page into a failed return
  // instead of an access violation. A partial copy counts as a failure too, so callers get exactly
  // `length` bytes or an exception.
  if (!::ReadProcessMemory(::GetCurrentProcess(), from, bytes.data(), length, &copied) || copied != length)
    throw SmbiosReadFault();
  return bytes;
}

// Owns one mapped view and unmaps it on every way out, exceptions included. Copying is disabled
// because two owners would unmap the same address twice.
class MappedView {
 public:
  MappedView(WindowsSmbiosSource::NtUnmapViewOfSectionFn unmap, void* base) : unmap_(unmap), base_(base) {}
  ~MappedView() {
    if (base_) unmap_(kCurrentProcess, base_);
  }
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;

 private:
  WindowsSmbiosSource::NtUnmapViewOfSectionFn unmap_;
  void* base_;
};

}  // namespace

std::optional<PlatformVersion> WindowsSmbiosSource::QueryVersion() {
  OSVERSIONINFOA info{};
  // The call reads this size to learn which record it was given, so it must be set first.
  info.dwOSVersionInfoSize = sizeof info;
  if (!::GetVersionExA(&info)) return std::nullopt;
  return PlatformVersion{info.dwPlatformId, info.dwMajorVersion};
}

bool WindowsSmbiosSource::ResolveSystemEntryPoints(bool firmwareTable) {
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  if (firmwareTable) {
    const HMODULE kernel32 = ::GetModuleHandleA("Kernel32.dll");
    // Returning here leaves the ntdll pointers as they were. The chain below likewise stops at the
    // first missing name, so after false some members may be set and others not.
    if (!kernel32 || !Resolve(kernel32, "GetSystemFirmwareTable", getSystemFirmwareTable_)) return false;
  }
  return ntdll && Resolve(ntdll, "RtlInitUnicodeString", rtlInitUnicodeString_) &&
         Resolve(ntdll, "NtUnmapViewOfSection", ntUnmapViewOfSection_) &&
         Resolve(ntdll, "NtOpenSection", ntOpenSection_) && Resolve(ntdll, "NtMapViewOfSection", ntMapViewOfSection_);
}

std::vector<std::uint8_t> WindowsSmbiosSource::ReadFirmwareTable(std::uint32_t capacity) {
  if (!getSystemFirmwareTable_) return {};
  std::vector<std::uint8_t> table(capacity, 0);
  const UINT written = getSystemFirmwareTable_(kRawSmbiosProvider, 0, table.data(), capacity);
  // Zero means failure, and a result above the capacity is the size required, with no table
  // delivered: 5000 for a capacity of 4096 gives an empty vector.
  if (written == 0 || written > capacity) return {};
  table.resize(written);
  return table;
}

std::optional<std::vector<std::uint8_t>> WindowsSmbiosSource::MapPhysicalMemory(std::uint64_t address,
                                                                                std::uint32_t length) {
  if (!rtlInitUnicodeString_ || !ntOpenSection_ || !ntMapViewOfSection_ || !ntUnmapViewOfSection_) return std::nullopt;
  NativeString name{};
  rtlInitUnicodeString_(&name, L"\\device\\physicalmemory");
  // The attributes point to `name`, and `name` points to the literal, so both must stay alive
  // until the section is opened.
  NativeAttributes attributes{sizeof(NativeAttributes), nullptr, &name, kObjectCaseInsensitive, nullptr, nullptr};
  UniqueHandle section;
  // A negative NTSTATUS is a warning or an error; zero and above count as success.
  if (ntOpenSection_(section.Put(), kSectionMapRead, &attributes) < 0) return std::nullopt;

  // The system may start the view below the requested offset, at its allocation granularity.
  LARGE_INTEGER offset{};
  offset.QuadPart = static_cast<LONGLONG>(address);
  void* base = nullptr;
  // Offset and size are both read and written by the call: afterwards they hold the real start and
  // extent of the view, not the request.
  SIZE_T viewSize = length;
  if (ntMapViewOfSection_(section.Get(), kCurrentProcess, &base, 0, length, &offset, &viewSize, kViewShare, 0,
                          PAGE_READONLY) < 0)
    return std::nullopt;
  // Created right after the mapping succeeds, so the range check below and a throwing copy both
  // still unmap the view.
  const MappedView view(ntUnmapViewOfSection_, base);
  const auto viewStart = static_cast<std::uint64_t>(offset.QuadPart);
  // The first test keeps the unsigned subtraction from wrapping. For address 0xF1234 and a view
  // starting at 0xF0000, 0x1234 bytes are skipped, and those plus `length` must fit in the view.
  if (viewStart > address || address - viewStart + length > viewSize) return std::nullopt;
  const std::uint64_t skipped = address - viewStart;
  // The bytes are copied out before the view is unmapped, so the result does not refer to mapped
  // memory.
  return CopyReadableMemory(static_cast<const std::uint8_t*>(base) + skipped, length);
}

// Only the oldest generation shows the low megabyte in every process; the parser never asks on NT.
std::vector<std::uint8_t> WindowsSmbiosSource::ReadLowMemory(std::uint32_t address, std::uint32_t length) {
  // The address is used as a pointer in this process, with no mapping step; if nothing readable is
  // there, the copy throws rather than returning an empty vector.
  return CopyReadableMemory(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), length);
}

}  // namespace calvix::sysinfo
