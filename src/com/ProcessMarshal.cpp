#include "com/ProcessMarshal.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/Handles.h"
#include "platform/Status.h"

namespace calvix::com {

namespace {

constexpr DWORD kPacketMarker = 0x4D585643;  // "CVXM"

// A packet marshalled for one reading (MSHLFLAGS_NORMAL) is done with once read; table packets
// stay readable until their data is released.
bool ReadOnce(DWORD flags) { return (flags & (MSHLFLAGS_TABLESTRONG | MSHLFLAGS_TABLEWEAK)) == 0; }

struct PacketHeader {
  DWORD marker = kPacketMarker;
  GUID nonce{};
  DWORD process = 0;
  DWORD cookie = 0;
  DWORD standardBytes = 0;  // the standard marshaler's packet that follows
};

// The references behind this process's packets, by cookie, and the nonce that tells this
// process's packets from those of an earlier process that had the same id.
class PacketTable {
 public:
  // Makes the nonce on first use; false while there is none, and no packet may be written.
  bool Ready(GUID& nonce) {
    CriticalSectionLock lock(lock_);
    if (!hasNonce_) hasNonce_ = SUCCEEDED(::CoCreateGuid(&nonce_));
    nonce = nonce_;
    return hasNonce_;
  }

  HRESULT Add(ComPtr<IUnknown> object, DWORD flags, DWORD& cookie) {
    CriticalSectionLock lock(lock_);
    if (++lastCookie_ == 0) ++lastCookie_;
    cookie = lastCookie_;
    try {
      entries_.push_back({cookie, flags, std::move(object)});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  // The entry's object, null when the cookie names nothing.
  ComPtr<IUnknown> Read(DWORD cookie, DWORD& flags) {
    CriticalSectionLock lock(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->cookie != cookie) continue;
      flags = it->flags;
      ComPtr<IUnknown> object = it->object;
      if (ReadOnce(flags)) Erase(it);
      return object;
    }
    return {};
  }

  // The entry's reference, handed out so that it is released outside the lock.
  ComPtr<IUnknown> Remove(DWORD cookie) {
    CriticalSectionLock lock(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->cookie == cookie) return Erase(it);
    return {};
  }

  std::vector<ComPtr<IUnknown>> RemoveEvery(IUnknown* object) {
    std::vector<ComPtr<IUnknown>> gone;
    CriticalSectionLock lock(lock_);
    try {
      gone.reserve(entries_.size());  // the references are released outside the lock
    } catch (const std::bad_alloc&) {
      return gone;
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->object.Get() != object) {
        ++it;
        continue;
      }
      gone.push_back(std::move(it->object));
      it = entries_.erase(it);
    }
    return gone;
  }

 private:
  struct Entry {
    DWORD cookie = 0;
    DWORD flags = 0;
    ComPtr<IUnknown> object;
  };
  ComPtr<IUnknown> Erase(std::vector<Entry>::iterator it) {
    ComPtr<IUnknown> object = std::move(it->object);
    entries_.erase(it);
    return object;
  }

  CriticalSection lock_;
  std::vector<Entry> entries_;
  DWORD lastCookie_ = 0;
  GUID nonce_{};
  bool hasNonce_ = false;
};

PacketTable& Table() {
  static PacketTable table;
  return table;
}

bool InMultithreadedApartment() {
  APTTYPE type = APTTYPE_CURRENT;
  APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
  return SUCCEEDED(::CoGetApartmentType(&type, &qualifier)) && type == APTTYPE_MTA;
}

HMODULE ModuleAt(const void* address) {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
  return module;
}

// Whether the reader COM makes for the class is this very copy of the code, the registered
// library, so that it reads this table. A program that links the classes itself (a test) has
// a copy of its own beside the registered one: its packets would be read by the other copy
// and their table entries never freed. Asked on each packet, as registrations may change.
bool RegisteredHere(const CLSID& reader) {
  wchar_t clsid[40] = {};
  if (::StringFromGUID2(reader, clsid, ARRAYSIZE(clsid)) == 0) return false;
  const std::wstring key = std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32";
  wchar_t path[MAX_PATH + 1] = {};
  DWORD bytes = sizeof path;
  if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path, &bytes) != ERROR_SUCCESS)
    return false;
  const HMODULE registered = ::GetModuleHandleW(path);
  return registered && registered == ModuleAt(reinterpret_cast<const void*>(&RegisteredHere));
}

// The packets this root writes itself: those marshalled in the multithreaded apartment as for
// another process, which under Wine go to a single-threaded apartment of this process (or
// really to another process, which reads the standard data inside). From a single-threaded
// apartment the packet may be bound for the multithreaded one, where COM would make the
// reader, an apartment-threaded class, in another apartment and keep it there; those take
// the free-threaded marshaler's way, a proxy.
bool OwnPacket(DWORD context, const CLSID& reader) {
  GUID nonce;
  return context == MSHCTX_LOCAL && InMultithreadedApartment() && Table().Ready(nonce) && RegisteredHere(reader);
}

HRESULT ReadExactly(IStream* stream, void* buffer, ULONG bytes) {
  if (!stream) return E_POINTER;
  ULONG read = 0;
  const HRESULT hr = stream->Read(buffer, bytes, &read);
  if (FAILED(hr)) return hr;
  return read == bytes ? S_OK : STG_E_READFAULT;
}

HRESULT WriteExactly(IStream* stream, const void* buffer, ULONG bytes) {
  ULONG written = 0;
  const HRESULT hr = stream->Write(buffer, bytes, &written);
  if (FAILED(hr)) return hr;
  return written == bytes ? S_OK : STG_E_WRITEFAULT;
}

HRESULT Position(IStream* stream, ULARGE_INTEGER& at) {
  LARGE_INTEGER none{};
  return stream->Seek(none, STREAM_SEEK_CUR, &at);
}

HRESULT MoveTo(IStream* stream, ULARGE_INTEGER at) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(at.QuadPart);
  return stream->Seek(to, STREAM_SEEK_SET, nullptr);
}

HRESULT Skip(IStream* stream, DWORD bytes) {
  LARGE_INTEGER by{};
  by.QuadPart = bytes;
  return stream->Seek(by, STREAM_SEEK_CUR, nullptr);
}

// Whether the packet is one of this table's: written in this process (its id) by this copy of
// the code (its nonce). Any other packet, from another process, from an earlier process that had
// the same id or from another copy of this code in the process, is read by its standard data,
// which COM itself checks.
HRESULT ReadHeader(IStream* stream, PacketHeader& header, bool& ours) {
  ours = false;
  CALVIX_RETURN_IF_FAILED(ReadExactly(stream, &header, sizeof header));
  if (header.marker != kPacketMarker) return E_INVALIDARG;
  GUID nonce;
  ours = header.process == ::GetCurrentProcessId() && Table().Ready(nonce) && ::IsEqualGUID(nonce, header.nonce);
  return S_OK;
}

}  // namespace

ComPtr<IUnknown> ProcessMarshalRoot::Self() {
  ComPtr<IUnknown> self;
  static_cast<IMarshal*>(this)->QueryInterface(IID_IUnknown, self.PutVoid());
  return self;
}

HRESULT ProcessMarshalRoot::Delegate(REFIID iid, void* object, DWORD context, void* contextData, DWORD flags,
                                     ComPtr<IMarshal>& out) {
  if (IUnknown* freeThreaded = FreeThreadedMarshaler())
    return freeThreaded->QueryInterface(IID_IMarshal, out.PutVoid());
  return ::CoGetStandardMarshal(iid, static_cast<IUnknown*>(object), context, contextData, flags, out.Put());
}

STDMETHODIMP ProcessMarshalRoot::GetUnmarshalClass(REFIID iid, void* object, DWORD context, void* contextData,
                                                   DWORD flags, CLSID* out) {
  if (!out) return E_POINTER;
  if (OwnPacket(context, unmarshaler_)) {
    *out = unmarshaler_;
    return S_OK;
  }
  ComPtr<IMarshal> other;
  CALVIX_RETURN_IF_FAILED(Delegate(iid, object, context, contextData, flags, other));
  return other->GetUnmarshalClass(iid, object, context, contextData, flags, out);
}

STDMETHODIMP ProcessMarshalRoot::GetMarshalSizeMax(REFIID iid, void* object, DWORD context, void* contextData,
                                                   DWORD flags, DWORD* out) {
  if (!out) return E_POINTER;
  *out = 0;
  if (OwnPacket(context, unmarshaler_)) {
    ComPtr<IMarshal> standard;
    CALVIX_RETURN_IF_FAILED(
        ::CoGetStandardMarshal(iid, static_cast<IUnknown*>(object), context, contextData, flags, standard.Put()));
    DWORD standardBytes = 0;
    CALVIX_RETURN_IF_FAILED(standard->GetMarshalSizeMax(iid, object, context, contextData, flags, &standardBytes));
    *out = sizeof(PacketHeader) + standardBytes;
    return S_OK;
  }
  ComPtr<IMarshal> other;
  CALVIX_RETURN_IF_FAILED(Delegate(iid, object, context, contextData, flags, other));
  return other->GetMarshalSizeMax(iid, object, context, contextData, flags, out);
}

STDMETHODIMP ProcessMarshalRoot::MarshalInterface(IStream* stream, REFIID iid, void* object, DWORD context,
                                                  void* contextData, DWORD flags) {
  if (!stream || !object) return E_POINTER;
  if (!OwnPacket(context, unmarshaler_)) {
    ComPtr<IMarshal> other;
    CALVIX_RETURN_IF_FAILED(Delegate(iid, object, context, contextData, flags, other));
    return other->MarshalInterface(stream, iid, object, context, contextData, flags);
  }
  PacketHeader header;
  Table().Ready(header.nonce);
  header.process = ::GetCurrentProcessId();
  ULARGE_INTEGER start{};
  CALVIX_RETURN_IF_FAILED(Position(stream, start));
  CALVIX_RETURN_IF_FAILED(WriteExactly(stream, &header, sizeof header));
  ComPtr<IMarshal> standard;
  CALVIX_RETURN_IF_FAILED(
      ::CoGetStandardMarshal(iid, static_cast<IUnknown*>(object), context, contextData, flags, standard.Put()));
  CALVIX_RETURN_IF_FAILED(standard->MarshalInterface(stream, iid, object, context, contextData, flags));
  // From here on a failure must also release the standard data just written.
  ULARGE_INTEGER end{};
  HRESULT hr = Position(stream, end);
  if (SUCCEEDED(hr)) hr = Table().Add(Self(), flags, header.cookie);
  if (SUCCEEDED(hr)) {
    header.standardBytes = static_cast<DWORD>(end.QuadPart - start.QuadPart - sizeof header);
    hr = MoveTo(stream, start);
    if (SUCCEEDED(hr)) hr = WriteExactly(stream, &header, sizeof header);
    if (SUCCEEDED(hr)) hr = MoveTo(stream, end);
    if (FAILED(hr)) Table().Remove(header.cookie);
  }
  if (FAILED(hr) && SUCCEEDED(MoveTo(stream, start)) && SUCCEEDED(Skip(stream, sizeof header)))
    standard->ReleaseMarshalData(stream);
  return hr;
}

STDMETHODIMP ProcessMarshalRoot::UnmarshalInterface(IStream* stream, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  PacketHeader header;
  bool ours = false;
  CALVIX_RETURN_IF_FAILED(ReadHeader(stream, header, ours));
  if (!ours) return ::CoUnmarshalInterface(stream, iid, out);
  DWORD flags = 0;
  const ComPtr<IUnknown> object = Table().Read(header.cookie, flags);
  if (!object) return CO_E_OBJNOTCONNECTED;
  const HRESULT found = object->QueryInterface(iid, out);
  // A packet read once is done with, so the standard side lets its reference go too.
  if (ReadOnce(flags))
    ::CoReleaseMarshalData(stream);
  else
    Skip(stream, header.standardBytes);
  return found;
}

STDMETHODIMP ProcessMarshalRoot::ReleaseMarshalData(IStream* stream) {
  PacketHeader header;
  bool ours = false;
  CALVIX_RETURN_IF_FAILED(ReadHeader(stream, header, ours));
  if (!ours) return ::CoReleaseMarshalData(stream);
  if (!Table().Remove(header.cookie)) return CO_E_OBJNOTCONNECTED;
  // The object's reference is gone. The standard side's fails once the apartment that wrote
  // it has ended, and then has nothing left to let go.
  ::CoReleaseMarshalData(stream);
  return S_OK;
}

STDMETHODIMP ProcessMarshalRoot::DisconnectObject(DWORD reserved) {
  const ComPtr<IUnknown> self = Self();
  if (!self) return E_UNEXPECTED;
  const std::vector<ComPtr<IUnknown>> gone = Table().RemoveEvery(self.Get());
  ComPtr<IMarshal> standard;
  CALVIX_RETURN_IF_FAILED(
      ::CoGetStandardMarshal(IID_IUnknown, self.Get(), MSHCTX_INPROC, nullptr, MSHLFLAGS_NORMAL, standard.Put()));
  return standard->DisconnectObject(reserved);
}

}  // namespace calvix::com
