#include "registry/RegistryKeys.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/ProcAddress.h"
#include "platform/RegistryOpen.h"
#include "platform/Status.h"
#include "registry/RegistryListing.h"

namespace calvix::registry {

namespace {

constexpr REGSAM kReadWrite64 = KEY_READ | KEY_WRITE | KEY_WOW64_64KEY;

// The ANSI registry calls convert names with the process code page, where one character may
// take several bytes, while the key reports its longest name in characters.
DWORD BytesPerCharacter() {
  CPINFO info{};
  return ::GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 0 ? info.MaxCharSize : 2;
}

// Registry names are at most 16,383 characters; this bounds the buffer growth below.
constexpr DWORD kLargestNameBuffer = 16384u * 4u;

// Enumerates names until the registry has no more, into a buffer the caller may keep from one
// key to the next (a search lists thousands): it is made large enough for the key's longest
// name, never smaller than it already is, and grows only when a name turns out longer than the
// key reported (a name added meanwhile).
template <class Char, class EnumerateOne>
LONG ListNames(DWORD longestName, DWORD spare, std::vector<std::basic_string<Char>>& names, std::vector<Char>& buffer,
               EnumerateOne enumerateOne) {
  DWORD capacity = longestName * (sizeof(Char) == 1 ? BytesPerCharacter() : 1) + 1;
  if (buffer.size() >= spare) capacity = std::max<DWORD>(capacity, static_cast<DWORD>(buffer.size() - spare));
  if (buffer.size() < capacity + spare) buffer.resize(capacity + spare);
  for (DWORD index = 0;;) {
    DWORD length = capacity;
    const LONG error = enumerateOne(index, buffer.data(), &length);
    if (error == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (error == ERROR_MORE_DATA && capacity < kLargestNameBuffer) {
      capacity *= 2;
      buffer.resize(capacity + spare);
      continue;
    }
    if (error != ERROR_SUCCESS) return error;
    names.emplace_back(buffer.data(), length);
    ++index;
  }
}

std::uint64_t FromFileTime(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The clock that stamps registry keys; it moves in ticks, as the stamps do.
std::uint64_t SystemClock() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return FromFileTime(now);
}

// A few ticks of the system clock (15.6 ms each unless a program asks for finer): the clock has
// moved on well before, unless it was set back meanwhile.
constexpr ULONGLONG kLongestClockWaitMs = 100;

void WaitForClockAfter(std::uint64_t time) {
  const ULONGLONG giveUp = ::GetTickCount64() + kLongestClockWaitMs;
  while (SystemClock() <= time && ::GetTickCount64() < giveUp) ::Sleep(1);
}

// The native layer's key query, which the registry functions are built on.
using NativeQueryKey = LONG(WINAPI*)(HANDLE key, int informationClass, void* information, ULONG length, ULONG* size);

NativeQueryKey NativeKeyQuery() {
  static const NativeQueryKey query = ProcAddress<NativeQueryKey>(::GetModuleHandleW(L"ntdll.dll"), "NtQueryKey");
  return query;
}

// The key's last-write time alone, from its basic information: one round trip that, unlike the
// full information RegQueryInfoKey asks for, does not have the registry go through every name of
// the key for the longest lengths. The time comes before the name, so a name that does not fit
// leaves it filled in (buffer overflow). A handle the native layer does not take (a predefined
// root) and every failure are asked again of RegQueryInfoKeyW, which gives the error.
LONG QueryLastWrite(HKEY key, std::uint64_t& lastWrite) {
  constexpr int kKeyBasicInformation = 0;
  constexpr LONG kBufferOverflow = static_cast<LONG>(0x80000005u);
  struct {
    LARGE_INTEGER lastWrite;
    ULONG titleIndex;
    ULONG nameLength;
    WCHAR name[256];  // a key's own name holds at most 255 characters
  } basic{};
  ULONG size = 0;
  const NativeQueryKey query = NativeKeyQuery();
  if (query) {
    const LONG status = query(key, kKeyBasicInformation, &basic, sizeof basic, &size);
    if (status == 0 || status == kBufferOverflow) {
      lastWrite = static_cast<std::uint64_t>(basic.lastWrite.QuadPart);
      return ERROR_SUCCESS;
    }
  }
  FILETIME time{};
  const LONG error = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, &time);
  lastWrite = FromFileTime(time);
  return error;
}

enum class Counts { Wanted, NotWanted };

// One key listed by listAll (LONG(const KeyCounts&)) until the key shows no change while listed.
// The stamp before each attempt comes with the key's counts where they size the name buffers;
// the stamp after it, alone.
template <class ListAll>
class LiveKeyListing final : public KeyListingSteps {
 public:
  LiveKeyListing(HKEY key, Counts counts, ListAll& listAll)
      : key_(key), countsWanted_(counts == Counts::Wanted), listAll_(listAll) {}
  std::uint64_t Now() override { return SystemClock(); }
  std::int32_t ReadLastWrite(std::uint64_t& lastWrite) override {
    if (!countsWanted_ || std::exchange(listed_, false)) return StatusFromWin32(QueryLastWrite(key_, lastWrite));
    const LONG error = QueryKeyCounts(key_, counts_);
    lastWrite = counts_.lastWrite;
    return StatusFromWin32(error);
  }
  std::int32_t List() override {
    listed_ = true;
    return StatusFromWin32(listAll_(std::as_const(counts_)));
  }
  void WaitUntilAfter(std::uint64_t time) override { WaitForClockAfter(time); }

 private:
  HKEY key_;
  bool countsWanted_;
  bool listed_ = false;  // the next stamp is the one after a listing
  ListAll& listAll_;
  KeyCounts counts_;
};

template <class ListAll>
std::int32_t ListKeyUnchanged(HKEY key, Counts counts, const std::optional<KeyStamp>& known, ListAll listAll) {
  LiveKeyListing<ListAll> steps(key, counts, listAll);
  return ListUnchanged(steps, known);
}

// The default value's name is empty; the utilities show it as "@".
void NameTheDefaultValue(std::vector<std::string>& names) {
  for (std::string& name : names)
    if (name.empty()) name.push_back('@');
}

// A name in the form the ANSI registry listings give it: the process code page, with its
// default character for what the code page cannot hold.
std::string AnsiListingName(const std::wstring& name) {
  if (name.empty()) return std::string();
  const int wide = static_cast<int>(name.size());
  const int size = ::WideCharToMultiByte(CP_ACP, 0, name.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) ::WideCharToMultiByte(CP_ACP, 0, name.data(), wide, text.data(), size, nullptr, nullptr);
  return text;
}

// Opening some keys gives one of the predefined performance handles instead of a key (Wine
// does so for Perflib\009): the registry makes performance data on request through it and
// keeps no values or subkeys there to list, and every listing call fails with error 6.
bool IsPerformanceHandle(HKEY key) {
  return key == HKEY_PERFORMANCE_DATA || key == HKEY_PERFORMANCE_TEXT || key == HKEY_PERFORMANCE_NLSTEXT;
}

// The key's name in the system's own namespace (\REGISTRY\...): a key reached through a link
// gives the name of the key the link leads to. Asked of the native layer, which the registry
// functions are built on; empty when it cannot answer.
std::string KernelKeyName(HKEY key) {
  constexpr int kKeyNameInformation = 3;
  const NativeQueryKey query = NativeKeyQuery();
  if (!query) return std::string();
  std::vector<ULONG> buffer(1024);  // a length, then the name in UTF-16
  for (;;) {
    const ULONG capacity = static_cast<ULONG>(buffer.size() * sizeof(ULONG));
    ULONG size = 0;
    const LONG status = query(key, kKeyNameInformation, buffer.data(), capacity, &size);
    if (status == 0) break;
    const bool tooSmall = static_cast<ULONG>(status) == 0x80000005u || static_cast<ULONG>(status) == 0xC0000023u;
    if (!tooSmall || size <= capacity) return std::string();
    buffer.resize(size / sizeof(ULONG) + 1);
  }
  const ULONG length = std::min<ULONG>(buffer[0], static_cast<ULONG>((buffer.size() - 1) * sizeof(ULONG)));
  return std::string(reinterpret_cast<const char*>(buffer.data() + 1), length);
}

// The longest names the registry holds, in characters: a search lists into buffers this large
// once, so it need not ask each key how long its names are.
constexpr DWORD kLongestValueName = 16383;
constexpr DWORD kLongestSubkeyName = 255;

// The value a link key holds (opened as itself): the system name of the key it leads to.
bool IsLinkValue(const char* name, DWORD length, DWORD type) {
  return type == REG_LINK && ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name, static_cast<int>(length),
                                              "SymbolicLinkValue", -1) == CSTR_EQUAL;
}

// A key of a search. Subkeys are opened as themselves: a plain key lists as it is, and a link
// shows its link value among its values, so telling links costs no call of its own; a link is
// then opened again from its parent, through the link.
class LiveSearchedKey : public SearchedKey {
 public:
  LiveSearchedKey(UniqueHkey key, std::shared_ptr<SearchBuffers> buffers)
      : key_(std::move(key)), buffers_(std::move(buffers)) {}
  // A subkey opened as itself, with what opens it again through a link, and its stamp as its
  // parent's listing read it.
  LiveSearchedKey(UniqueHkey key, std::shared_ptr<SearchBuffers> buffers, HKEY parent, std::wstring name,
                  KeyStamp stamp)
      : key_(std::move(key)), buffers_(std::move(buffers)), parent_(parent), name_(std::move(name)), stamp_(stamp) {}

  // The stamp the parent read saves reading one before the first attempt: one registry call per
  // key beyond the names, the stamp read after them.
  std::int32_t List(KeyListing& listing) override {
    wideSubkeyNames_.clear();
    if (IsPerformanceHandle(key_.Get())) return 0;
    const std::int32_t status =
        ListKeyUnchanged(key_.Get(), Counts::NotWanted, std::exchange(stamp_, std::nullopt), [this](const KeyCounts&) {
          const LONG error =
              std::exchange(valuesListed_, false) ? ERROR_SUCCESS : ListValues();  // listed by FollowLink
          return error == ERROR_SUCCESS ? ListSubkeys() : error;
        });
    if (status != 0) return status;
    listing.valueNames = std::move(valueNames_);
    for (const std::wstring& name : wideSubkeyNames_) listing.subkeyNames.push_back(AnsiListingName(name));
    return 0;
  }

  std::int32_t OpenSubkey(std::size_t index, std::unique_ptr<SearchedKey>& subkey) override {
    if (index >= wideSubkeyNames_.size()) return StatusFromWin32(ERROR_FILE_NOT_FOUND);
    UniqueHkey key;
    const LONG error = OpenKeyForReading(key_.Get(), wideSubkeyNames_[index].c_str(), key, 0, REG_OPTION_OPEN_LINK);
    if (error != ERROR_SUCCESS) return StatusFromWin32(error);
    subkey = std::make_unique<LiveSearchedKey>(std::move(key), buffers_, key_.Get(), wideSubkeyNames_[index],
                                               KeyStamp{subkeyStamps_[index], subkeysReadAfter_});
    return 0;
  }

  std::int32_t FollowLink(bool& wasLink) override {
    wasLink = false;
    const HKEY parent = std::exchange(parent_, nullptr);  // asked once, while the parent is open
    if (!parent || IsPerformanceHandle(key_.Get())) return 0;
    LONG error = ListValues();
    valuesListed_ = error == ERROR_SUCCESS;
    if (error == ERROR_SUCCESS && isLink_) {
      wasLink = true;
      valuesListed_ = false;
      stamp_.reset();  // the link's, not that of the key it leads to
      error = OpenKeyForReading(parent, name_.c_str(), key_);
    }
    return error == ERROR_SUCCESS ? 0 : StatusFromWin32(error);
  }

  // The system's name of the key, as raw UTF-16 bytes. Names compare case-insensitively in the
  // registry, but one key always reports the same spelling.
  std::string Identity() override {
    return IsPerformanceHandle(key_.Get()) ? std::string() : KernelKeyName(key_.Get());
  }

 private:
  LONG ListValues() {
    valueNames_.clear();
    isLink_ = false;
    const HKEY key = key_.Get();
    const LONG error = ListNames(
        kLongestValueName, 1, valueNames_, buffers_->valueName, [this, key](DWORD index, char* name, DWORD* length) {
          DWORD type = REG_NONE;
          const LONG result = ::RegEnumValueA(key, index, name, length, nullptr, &type, nullptr, nullptr);
          if (result == ERROR_SUCCESS && IsLinkValue(name, *length, type)) isLink_ = true;
          return result;
        });
    NameTheDefaultValue(valueNames_);
    return error;
  }

  // Each subkey's stamp comes with its name, in the same call.
  LONG ListSubkeys() {
    wideSubkeyNames_.clear();
    subkeyStamps_.clear();
    subkeysReadAfter_ = SystemClock();
    const HKEY key = key_.Get();
    return ListNames(kLongestSubkeyName, 0, wideSubkeyNames_, buffers_->subkeyName,
                     [this, key](DWORD index, wchar_t* name, DWORD* length) {
                       FILETIME lastWrite{};
                       const LONG result =
                           ::RegEnumKeyExW(key, index, name, length, nullptr, nullptr, nullptr, &lastWrite);
                       if (result == ERROR_SUCCESS) subkeyStamps_.push_back(FromFileTime(lastWrite));
                       return result;
                     });
  }

  UniqueHkey key_;
  std::shared_ptr<SearchBuffers> buffers_;  // one for every key of the search
  HKEY parent_ = nullptr;                   // until FollowLink: the open parent, and the name in it
  std::wstring name_;
  std::optional<KeyStamp> stamp_;  // until List
  bool valuesListed_ = false;      // by FollowLink, for the first attempt of List
  bool isLink_ = false;
  std::vector<std::string> valueNames_;
  std::vector<std::wstring> wideSubkeyNames_;
  std::vector<std::uint64_t> subkeyStamps_;
  std::uint64_t subkeysReadAfter_ = 0;
};

}  // namespace

// The system's predefined keys are 32-bit values widened with their sign (as the headers make
// them): in a 64-bit process 0x80000002 alone would be no key.
HKEY RootKey(RegistryRoot root) {
  const auto value = static_cast<LONG>(static_cast<std::uint32_t>(root));
  return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(value));
}

LONG OpenForReading(RegistryRoot root, const std::string& keyPath, UniqueHkey& key, REGSAM extraAccess, DWORD options,
                    REGSAM* openedView) {
  return OpenKeyForReading(RootKey(root), keyPath.c_str(), key, extraAccess, options, openedView);
}

LONG OpenForWriting(RegistryRoot root, const std::string& keyPath, UniqueHkey& key) {
  return ::RegCreateKeyExA(RootKey(root), keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite64, nullptr,
                           key.Put(), nullptr);
}

LONG DeleteKeyItself(RegistryRoot root, const std::string& keyPath, REGSAM view) {
  UniqueHkey key;
  LONG error = ::RegOpenKeyExA(RootKey(root), keyPath.c_str(), REG_OPTION_OPEN_LINK, DELETE | view, key.Put());
  // An empty name deletes the key the handle stands for, without following it anywhere.
  if (error == ERROR_SUCCESS) error = ::RegDeleteKeyA(key.Get(), "");
  return error;
}

LONG QueryKeyCounts(HKEY key, KeyCounts& counts) {
  FILETIME lastWrite{};
  const LONG error =
      ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &counts.subkeys, &counts.longestSubkeyName, nullptr,
                         &counts.values, &counts.longestValueName, nullptr, nullptr, &lastWrite);
  counts.lastWrite = FromFileTime(lastWrite);
  return error;
}

std::int32_t ListValueNames(HKEY key, std::vector<std::string>& names) {
  std::vector<char> buffer;
  const std::int32_t status = ListKeyUnchanged(key, Counts::Wanted, std::nullopt, [&](const KeyCounts& counts) {
    names.clear();
    return ListNames(counts.longestValueName, 1, names, buffer, [key](DWORD index, char* name, DWORD* length) {
      return ::RegEnumValueA(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
    });
  });
  if (status == 0) NameTheDefaultValue(names);
  return status;
}

std::int32_t ListSubkeyNames(HKEY key, std::vector<std::string>& names) {
  std::vector<char> buffer;
  return ListKeyUnchanged(key, Counts::Wanted, std::nullopt, [&](const KeyCounts& counts) {
    names.clear();
    return ListNames(counts.longestSubkeyName, 0, names, buffer, [key](DWORD index, char* name, DWORD* length) {
      return ::RegEnumKeyExA(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
    });
  });
}

std::int32_t LiveRegistryLister::Open(RegistryRoot root, std::string_view keyPath, std::unique_ptr<SearchedKey>& key) {
  UniqueHkey opened;
  const LONG error = OpenForReading(root, std::string(keyPath), opened);
  if (error != ERROR_SUCCESS) return StatusFromWin32(error);
  if (!buffers_) buffers_ = std::make_shared<SearchBuffers>();
  key = std::make_unique<LiveSearchedKey>(std::move(opened), buffers_);
  return 0;
}

}  // namespace calvix::registry
