#pragma once
// Facts about files, file search, text files and special folders for support scripts.
// Creating an object switches file-system redirection off for the creating thread, so that on a
// 64-bit system every member sees the real system folders.
#include "calvix/Contract.h"
#include "files/CodeSignature.h"
#include "files/Wow64Facilities.h"
#include "gate/GatedDispatch.h"
#include "com/ComObject.h"
#include "platform/ErrorReport.h"

namespace calvix::files {

struct SpecialFolder;

// What the members that leave error records report when they refuse a name before it reaches the
// system (one holding a zero character, or longer than the call it feeds takes): the system's
// own text for an incorrect parameter, with E_INVALIDARG.
FailureRecord RefusedNameRecord();

// Leaves the failure's message as the object's error record and returns its status.
HRESULT ReportFailure(const FailureRecord& failure);

class COrvFileUtil : public com::ObjectRoot<>, public gate::ICalvixObjDispatchImpl<IOrvFileUtil> {
 public:
  using Interfaces = com::InterfaceMap<com::Dual<IOrvFileUtil>>;

  HRESULT FinalConstruct();

  STDMETHODIMP FindFiles(BSTR RootPath, BSTR SearchExpr, VARIANT_BOOL Recurse, VARIANT* Result) override;
  STDMETHODIMP GetFileDate(BSTR Path, BSTR* Date) override;
  STDMETHODIMP GetFileVersion(BSTR Path, BSTR* Version) override;
  STDMETHODIMP GetFileSize(BSTR Path, LONG* Size) override;
  STDMETHODIMP GetFileAttributes(BSTR Path, BSTR* Attributes) override;
  STDMETHODIMP GetFileSigner(BSTR Path, BSTR* Signer) override;
  STDMETHODIMP FileExist(BSTR Path, VARIANT_BOOL* Exist) override;
  STDMETHODIMP GetSpecialFolder(BSTR FolderName, BSTR* FolderPath) override;
  STDMETHODIMP ReadTextFile(BSTR FilePath, BSTR* Content) override;
  STDMETHODIMP WriteTextFile(BSTR FilePath, BSTR Content) override;

 private:
  HRESULT ResolveSpecialFolder(const SpecialFolder& folder, BSTR* path) const;

  Wow64Facilities wow64_;
  CodeSignatureSource* signatures_ = &DefaultCodeSignatureSource();
};

}  // namespace calvix::files
