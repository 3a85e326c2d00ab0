#pragma once
// Who signed a file: the name of the authority that issued the signer's certificate. Behind this
// seam sits CAPICOM's signed-code object where it is registered, and the platform's own
// code-signature functions otherwise.
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace calvix::files {

// The signed-code component's report that a file carries no code signature.
constexpr HRESULT kNoCodeSignature = static_cast<HRESULT>(0x80880361);

class CodeSignatureSource {
 public:
  virtual ~CodeSignatureSource() = default;
  // S_OK with the issuer's name; kNoCodeSignature for a file without a signature; any other
  // failure of the verification passes through. E_POINTER when no signature facility exists.
  virtual HRESULT SignerIssuer(BSTR path, std::wstring& issuer) = 0;
};

// CAPICOM when it can be created, the platform's signature functions otherwise. CAPICOM is
// created only in this process, and only when its class is registered for the whole machine and
// not for the user: current Windows does not ship it, so a per-user class entry (which COM
// prefers over the machine's) would have any process that calls the member, an elevated one
// included, run whatever the user's entry names.
CodeSignatureSource& DefaultCodeSignatureSource();

// What creating the signed-code component asks of the system; tests substitute it.
struct SignedCodeCalls {
  // Whether root\subkey exists in this process's registry view.
  bool (*keyExists)(HKEY root, const wchar_t* subkey) = nullptr;
  HRESULT(WINAPI* createInstance)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*) = nullptr;
};

// Replaces the calls for this process until it is called again (null: the system's own).
void SubstituteSignedCodeCalls(const SignedCodeCalls* calls);

// The member's result: "File Not Signed" for an unsigned file; the issuer's name as the thread's
// code page can hold it. *out is written only on success. A path holding a zero character or
// longer than the signature functions take is refused (E_INVALIDARG) before the source sees it.
HRESULT SignerText(CodeSignatureSource& source, BSTR path, BSTR* out);

}  // namespace calvix::files
