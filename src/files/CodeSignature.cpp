#include "files/CodeSignature.h"

#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "files/FileLimits.h"
#include "platform/AutomationOwners.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "platform/Strings.h"
#include "platform/Handles.h"
#include "platform/ProcAddress.h"
#include "platform/RegistryOpen.h"
#include "platform/SystemLibrary.h"

namespace calvix::files {

namespace {

// {8C3E4934-9FA4-4693-9253-A29A05F99186}
constexpr CLSID kClsidSignedCode = {0x8C3E4934, 0x9FA4, 0x4693, {0x92, 0x53, 0xA2, 0x9A, 0x05, 0xF9, 0x91, 0x86}};
// {84FBCB95-5600-404C-9187-AC25B4CD6E94}
constexpr IID kIidSignedCode = {0x84FBCB95, 0x5600, 0x404C, {0x91, 0x87, 0xAC, 0x25, 0xB4, 0xCD, 0x6E, 0x94}};

// CAPICOM's interfaces are dual, so they are driven by name; the interface asked for first is
// the signed-code one, which also proves the object is what its class identifier promises.
HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, VARIANT* args, UINT count, VARIANT* result) {
  // Invoke takes a number, not a name, so the name is looked up first on each call; an unknown
  // name fails here before anything has run.
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // A property put must label its value with DISPID_PROPERTYPUT as a named argument. Setting
  // FileName thus passes one argument, one of them named, while calling Verify passes one argument
  // and none named.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{args, flags == DISPATCH_PROPERTYPUT ? &put : nullptr, count,
                    flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  ExceptionInfo exception;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, nullptr);
  if (hr == DISP_E_EXCEPTION) {
    // A server may postpone filling in the exception record, so its callback has to run before
    // scode is read.
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    // A server may leave scode at zero, which would read as S_OK; E_FAIL keeps the exception a
    // failure.
    hr = exception.scode ? exception.scode : E_FAIL;
  }
  return hr;
}

// Succeeds only with a non-null object, so callers can use the result for the next lookup without
// checking it again.
HRESULT GetObjectProperty(IDispatch* object, const wchar_t* name, ComPtr<IDispatch>& out) {
  Variant value;
  const HRESULT hr = InvokeByName(object, name, DISPATCH_PROPERTYGET, nullptr, 0, value.Put());
  if (FAILED(hr)) return hr;
  if (value.Type() != VT_DISPATCH || !V_DISPATCH(value.Get())) return E_UNEXPECTED;
  out = ComPtr<IDispatch>(V_DISPATCH(value.Get()));
  return S_OK;
}

bool KeyExists(HKEY root, const wchar_t* subkey) {
  UniqueHkey key;
  return registry_open::Open(root, subkey, 0, KEY_QUERY_VALUE, key) == ERROR_SUCCESS;
}

std::optional<SignedCodeCalls> substitutedCalls;

SignedCodeCalls CurrentCalls() {
  return substitutedCalls ? *substitutedCalls : SignedCodeCalls{&KeyExists, &::CoCreateInstance};
}

// The class's key below Software\Classes, in the registry view COM reads for this process.
std::wstring ClassKey() {
  wchar_t clsid[40] = {};
  ::StringFromGUID2(kClsidSignedCode, clsid, 40);
  return std::wstring(L"Software\\Classes\\CLSID\\") + clsid;
}

// COM takes a class entry of the user's over the machine's: the class is trusted only when the
// machine registers an in-process server for it and the user registers nothing.
bool RegisteredForTheMachineOnly(const SignedCodeCalls& calls) {
  const std::wstring key = ClassKey();
  return calls.keyExists(HKEY_LOCAL_MACHINE, (key + L"\\InprocServer32").c_str()) &&
         !calls.keyExists(HKEY_CURRENT_USER, key.c_str());
}

class CapicomSignature {
 public:
  // False when the component is not there, or not from the machine's registration; the
  // platform's functions stand in then.
  bool Create() {
    const SignedCodeCalls calls = CurrentCalls();
    if (!RegisteredForTheMachineOnly(calls)) return false;
    ComPtr<IUnknown> signedCode;
    if (FAILED(calls.createInstance(kClsidSignedCode, nullptr, CLSCTX_INPROC_SERVER, kIidSignedCode,
                                    signedCode.PutVoid())))
      return false;
    return SUCCEEDED(signedCode->QueryInterface(IID_IDispatch, object_.PutVoid()));
  }

  // The order is fixed: FileName selects the file, Verify checks it, and only then are signer,
  // certificate and issuer name read, each from the object before it.
  HRESULT SignerIssuer(BSTR path, std::wstring& issuer) {
    // A plain VARIANT has no destructor, so the path is merely lent to the call and remains the
    // caller's to free.
    VARIANT fileName;
    V_VT(&fileName) = VT_BSTR;
    V_BSTR(&fileName) = path;
    HRESULT hr = InvokeByName(object_.Get(), L"FileName", DISPATCH_PROPERTYPUT, &fileName, 1, nullptr);
    if (FAILED(hr)) return hr;
    // VARIANT_FALSE keeps the component from showing a dialog, which would block an unattended
    // script.
    VARIANT allowUserInterface;
    V_VT(&allowUserInterface) = VT_BOOL;
    V_BOOL(&allowUserInterface) = VARIANT_FALSE;
    hr = InvokeByName(object_.Get(), L"Verify", DISPATCH_METHOD, &allowUserInterface, 1, nullptr);
    if (FAILED(hr)) return hr;
    ComPtr<IDispatch> signer, certificate;
    if (FAILED(hr = GetObjectProperty(object_.Get(), L"Signer", signer))) return hr;
    if (FAILED(hr = GetObjectProperty(signer.Get(), L"Certificate", certificate))) return hr;
    Variant name;
    if (FAILED(hr = InvokeByName(certificate.Get(), L"IssuerName", DISPATCH_PROPERTYGET, nullptr, 0, name.Put())))
      return hr;
    if (name.Type() != VT_BSTR) return E_UNEXPECTED;
    // The length comes from the BSTR itself, so no terminating zero is searched for, and a null
    // BSTR, which stands for empty text, gives length 0.
    issuer.assign(V_BSTR(name.Get()), ::SysStringLen(V_BSTR(name.Get())));
    return S_OK;
  }

 private:
  ComPtr<IDispatch> object_;
};

// --- The platform's code-signature functions ---------------------------------------------------
// Looked up at run time: the import libraries of wintrust.dll and crypt32.dll also export the
// registration entry points, and linking them would hand those out as this library's own.
// Loaded whatever the thread's redirection says: file-utility objects switch it off.

struct SignatureFunctions {
  // The two libraries are declared before the pointers because members are initialized in
  // declaration order and the lookups below need the handles. The pointers are usable only while
  // this object lives.
  UniqueLibrary wintrust{LoadSystemLibrary("wintrust.dll")};
  UniqueLibrary crypt32{LoadSystemLibrary("crypt32.dll")};
  decltype(&::WinVerifyTrust) verifyTrust = ProcAddress<decltype(&::WinVerifyTrust)>(wintrust.Get(), "WinVerifyTrust");
  decltype(&::CryptQueryObject) queryObject =
      ProcAddress<decltype(&::CryptQueryObject)>(crypt32.Get(), "CryptQueryObject");
  decltype(&::CryptMsgGetParam) messageParameter =
      ProcAddress<decltype(&::CryptMsgGetParam)>(crypt32.Get(), "CryptMsgGetParam");
  decltype(&::CryptMsgClose) closeMessage = ProcAddress<decltype(&::CryptMsgClose)>(crypt32.Get(), "CryptMsgClose");
  decltype(&::CertCloseStore) closeStore = ProcAddress<decltype(&::CertCloseStore)>(crypt32.Get(), "CertCloseStore");
  decltype(&::CertFindCertificateInStore) findCertificate =
      ProcAddress<decltype(&::CertFindCertificateInStore)>(crypt32.Get(), "CertFindCertificateInStore");
  decltype(&::CertFreeCertificateContext) freeCertificate =
      ProcAddress<decltype(&::CertFreeCertificateContext)>(crypt32.Get(), "CertFreeCertificateContext");
  decltype(&::CertNameToStrW) nameToText = ProcAddress<decltype(&::CertNameToStrW)>(crypt32.Get(), "CertNameToStrW");

  // Has to be checked before a call through any of the pointers; a single missing function rules
  // out the whole route.
  bool Complete() const {
    return verifyTrust && queryObject && messageParameter && closeMessage && closeStore && findCertificate &&
           freeCertificate && nameToText;
  }
};

// Closes a handle with a function of the loaded library.
template <class Handle>
class LoadedHandle {
 public:
  using Close = std::function<void(Handle)>;
  // The close function runs only for a non-null handle, so an object that was never filled closes
  // nothing.
  explicit LoadedHandle(Close close) : close_(std::move(close)) {}
  ~LoadedHandle() {
    if (handle_) close_(handle_);
  }
  // A copy would close the same handle a second time.
  LoadedHandle(const LoadedHandle&) = delete;
  LoadedHandle& operator=(const LoadedHandle&) = delete;
  // Lets a function store its handle here directly. A handle already held is not closed first, so
  // this is for an empty object; Reset is the one that replaces.
  Handle* Put() { return &handle_; }
  Handle Get() const { return handle_; }
  void Reset(Handle handle) {
    if (handle_) close_(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
  Close close_;
};

// Call it straight after the failed function, before another call can change the thread's last
// error. Error 0 becomes E_FAIL because HRESULT_FROM_WIN32(0) is S_OK.
HRESULT LastErrorStatus() {
  const DWORD error = ::GetLastError();
  return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// Authenticode verification of the embedded signature, without user interface or revocation
// checks, as an unattended support script needs it.
HRESULT VerifyEmbeddedSignature(const SignatureFunctions& api, const wchar_t* path) {
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = path;
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE in place of a window tells the function that no user is present.
  const LONG status = api.verifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  // The verify action leaves state allocated in data, and a second call with the close action
  // releases it whatever the first returned. Its own result is ignored so that status keeps the
  // verdict.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  api.verifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  switch (status) {
    case ERROR_SUCCESS:
      return S_OK;
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:  // not a kind of file that can carry a signature
      return kNoCodeSignature;
    default:
      // A negative status is already an HRESULT. A positive one is a system error number and is
      // converted, so 5 becomes 0x80070005 and still counts as a failure.
      return status < 0 ? static_cast<HRESULT>(status) : HRESULT_FROM_WIN32(status);
  }
}

// Opens the signature embedded in the file, takes the signer's issuer and serial number from it,
// finds the matching certificate among those stored with it, and formats that certificate's
// issuer. It does not verify anything, so VerifyEmbeddedSignature must have succeeded first.
HRESULT IssuerOfEmbeddedSigner(const SignatureFunctions& api, const wchar_t* path, std::wstring& issuer) {
  // The lambdas hold api by reference, so it must outlive these handles; the caller owns it. On an
  // early return the error is read before the handles close and cannot be overwritten by closing
  // them.
  LoadedHandle<HCERTSTORE> store([&api](HCERTSTORE h) { api.closeStore(h, 0); });
  LoadedHandle<HCRYPTMSG> message([&api](HCRYPTMSG h) { api.closeMessage(h); });
  DWORD encoding = 0, contentType = 0, formatType = 0;
  if (!api.queryObject(CERT_QUERY_OBJECT_FILE, path, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                       CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, store.Put(),
                       message.Put(), nullptr))
    return LastErrorStatus();
  // Asked twice: without a buffer for the size, then for the data. Index 0 selects the first
  // signer.
  DWORD size = 0;
  if (!api.messageParameter(message.Get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size)) return LastErrorStatus();
  std::vector<BYTE> buffer(size);
  if (!api.messageParameter(message.Get(), CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) return LastErrorStatus();
  // The structure's issuer and serial number point into buffer, so buffer must stay alive and
  // unresized until the certificate is found.
  const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
  // This kind of search compares issuer and serial number alone, so the other fields can stay
  // zero.
  CERT_INFO wanted{};
  wanted.Issuer = signer->Issuer;
  wanted.SerialNumber = signer->SerialNumber;
  LoadedHandle<PCCERT_CONTEXT> certificate([&api](PCCERT_CONTEXT h) { api.freeCertificate(h); });
  certificate.Reset(api.findCertificate(store.Get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_SUBJECT_CERT,
                                        &wanted, nullptr));
  if (!certificate.Get()) return LastErrorStatus();
  CERT_NAME_BLOB* name = &certificate.Get()->pCertInfo->Issuer;
  constexpr DWORD kStyle = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;  // "CN=..., O=..., C=.."
  // The length includes the terminating zero: "CN=A" gives 5, and the zero is removed below to
  // leave 4 characters.
  const DWORD length = api.nameToText(X509_ASN_ENCODING, name, kStyle, nullptr, 0);
  std::wstring text(length, L'\0');
  api.nameToText(X509_ASN_ENCODING, name, kStyle, text.data(), length);
  if (!text.empty() && text.back() == L'\0') text.pop_back();
  issuer = std::move(text);
  return S_OK;
}

class SystemCodeSignatureSource final : public CodeSignatureSource {
 public:
  HRESULT SignerIssuer(BSTR path, std::wstring& issuer) override {
    CapicomSignature capicom;
    // Once the component exists its answer is final; a failure from it does not lead to a second
    // try with the platform functions.
    if (capicom.Create()) return capicom.SignerIssuer(path, issuer);
    const SignatureFunctions api;
    if (!api.Complete()) return E_POINTER;  // no signature facility at all
    // A null path becomes an empty string, so the functions below still get a valid pointer.
    const std::wstring file = path ? std::wstring(path, ::SysStringLen(path)) : std::wstring();
    const HRESULT hr = VerifyEmbeddedSignature(api, file.c_str());
    if (FAILED(hr)) return hr;
    return IssuerOfEmbeddedSigner(api, file.c_str(), issuer);
  }
};

}  // namespace

void SubstituteSignedCodeCalls(const SignedCodeCalls* calls) {
  if (calls)
    substitutedCalls = *calls;
  else
    substitutedCalls.reset();
}

CodeSignatureSource& DefaultCodeSignatureSource() {
  // Created on first use and shared by all callers, which works because the source has no fields.
  static SystemCodeSignatureSource source;
  return source;
}

HRESULT SignerText(CodeSignatureSource& source, BSTR path, BSTR* out) {
  if (!out) return E_POINTER;
  // The signature functions read the path only up to a zero character and hold a bounded one.
  const std::wstring_view wide = path ? std::wstring_view(path, ::SysStringLen(path)) : std::wstring_view();
  // A path of 32,766 characters passes and one of 32,767 is refused.
  if (wide.find(L'\0') != std::wstring_view::npos || wide.size() > kSignerPathMaxChars) return E_INVALIDARG;
  std::wstring issuer;
  const HRESULT hr = source.SignerIssuer(path, issuer);
  // kNoCodeSignature is itself a failure code, so it must be tested before FAILED.
  if (hr == kNoCodeSignature) return ToAutomationString("File Not Signed", out);
  if (FAILED(hr)) return hr;
  // Through the thread's code page and back, so that the text matches what every other member
  // of the object returns.
  return ToAutomationString(FromWide(issuer), out);
}

}  // namespace calvix::files
