#pragma once
// ICalvixObjClassFactory: the native unlock interface of Calvix's gated class objects.
//
// The class objects of Vandrel.OrvDeviceUtil, OrvFileUtil, OrvIniFileUtil, OrvLogicalDriveInfo,
// OrvRegUtil, OrvSystemBoardInfo, OrvOperatingSystem and OrvSpoolerEnum answer it besides
// IClassFactory. A host asks for a pad, answers it and creates an object with the answer; an
// accepted answer opens the state-changing members of every Calvix object in the process
// (see docs/host-guide.md). The interface is not in the type library: include this header.
//
// Self-contained: needs only the Windows SDK (or mingw-w64) headers and C++17.
#include <windows.h>
#include <unknwn.h>
#include <oleauto.h>

// {469C0FE0-9471-4B4C-83B4-DD6DA1208218}
inline constexpr IID IID_ICalvixObjClassFactory = {
    0x469C0FE0, 0x9471, 0x4B4C, {0x83, 0xB4, 0xDD, 0x6D, 0xA1, 0x20, 0x82, 0x18}};

MIDL_INTERFACE("469C0FE0-9471-4B4C-83B4-DD6DA1208218")
ICalvixObjClassFactory : public IClassFactory {
 public:
  // Slot 5. A fresh pad of 255 characters, U+0001..U+007F, owned by the caller. It replaces
  // this class object's previous pad. S_OK, E_POINTER or E_UNEXPECTED.
  virtual HRESULT STDMETHODCALLTYPE GetOneTimePad(BSTR * pad) = 0;
  // Slot 6. Tests answer against this class object's current pad, unlocks the process when
  // it is right, then creates an instance exactly as CreateInstance does (also when the
  // answer is wrong). E_POINTER, CLASS_E_NOAGGREGATION or the creation's status.
  virtual HRESULT STDMETHODCALLTYPE CreateInstanceWithKey(IUnknown * outer, REFIID iid, BSTR answer, void** object) = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ICalvixObjClassFactory, 0x469C0FE0, 0x9471, 0x4B4C, 0x83, 0xB4, 0xDD, 0x6D, 0xA1, 0x20, 0x82, 0x18)
#endif
