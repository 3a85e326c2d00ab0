#pragma once
// The root of an immutable object graph that every apartment of the process calls directly.
// The free-threaded marshaler hands out the object itself only for a packet marked as staying
// in the process (MSHCTX_INPROC). Wine's cross-apartment calls mark the interfaces they pass
// MSHCTX_LOCAL, as for another process, and that marshaler then falls back to a proxy.
// This root answers IMarshal itself: for MSHCTX_LOCAL from the multithreaded apartment it
// writes a packet of its own, read by a blank object of the class named at construction (made
// by COM through the class object):
//
//   header   marker, this process's nonce and id, a cookie naming an entry of the process's
//            packet table (which holds the reference), the size of the data that follows;
//   standard the standard marshaler's packet for the same object, used when the packet has
//            really left the process.
//
// The reader hands out only what it finds in its own table, and only for a packet that names
// its own process and nonce: a packet is never trusted to carry a pointer. Any other packet
// (another process's, or another copy of this code's in the same process) is read by its
// standard data. Every other
// context goes to the free-threaded marshaler (which uses the standard one off the process).
#include <windows.h>
#include <objbase.h>

#include "com/ComObject.h"

namespace calvix::com {

class ProcessMarshalRoot : public FreeThreadedRoot, public IMarshal {
 public:
  STDMETHODIMP GetUnmarshalClass(REFIID iid, void* object, DWORD context, void* contextData, DWORD flags,
                                 CLSID* out) override;
  STDMETHODIMP GetMarshalSizeMax(REFIID iid, void* object, DWORD context, void* contextData, DWORD flags,
                                 DWORD* out) override;
  STDMETHODIMP MarshalInterface(IStream* stream, REFIID iid, void* object, DWORD context, void* contextData,
                                DWORD flags) override;
  STDMETHODIMP UnmarshalInterface(IStream* stream, REFIID iid, void** out) override;
  STDMETHODIMP ReleaseMarshalData(IStream* stream) override;
  STDMETHODIMP DisconnectObject(DWORD reserved) override;

 protected:
  explicit ProcessMarshalRoot(const CLSID& unmarshaler) : unmarshaler_(unmarshaler) {}
  ~ProcessMarshalRoot() = default;

 private:
  ComPtr<IUnknown> Self();
  // The marshaler for a context this root does not write itself.
  HRESULT Delegate(REFIID iid, void* object, DWORD context, void* contextData, DWORD flags, ComPtr<IMarshal>& out);

  const CLSID& unmarshaler_;
};

}  // namespace calvix::com
