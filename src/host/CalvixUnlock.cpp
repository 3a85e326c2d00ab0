/*
 * Fetches the server's one-time pad, works out the answer with this machine's gate key and sends
 * it back through the same class object. The factory and the created instance are kept in members,
 * so both outlive the call. The first failing step ends the run through Fail, which records its
 * text and returns its status.
 */
#include "host/CalvixUnlock.h"

#include <optional>
#include <string>

#include "gate/GateKeySetting.h"
#include "gate/OneTimePad.h"
#include "platform/Bstr.h"

namespace calvix::host {

namespace {

// The pad holds only characters 1..127, so it reads the same in every code page.
std::optional<std::string> PadText(const Bstr& pad) {
  std::string text;
  for (wchar_t c : pad.View()) {
    if (c == 0 || c > 0x7F) return std::nullopt;
    text += static_cast<char>(c);
  }
  return text;
}

}  // namespace

HRESULT CalvixUnlock::Unlock() {
  CLSID clsid;
  HRESULT hr = ::CLSIDFromProgID(L"Vandrel.OrvLogicalDriveInfo", &clsid);
  if (FAILED(hr)) return Fail(L"Calvix is not registered", hr);
  hr = ::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_ICalvixObjClassFactory, factory_.PutVoid());
  if (FAILED(hr)) return Fail(L"the class object does not answer ICalvixObjClassFactory", hr);
  Bstr pad;
  hr = factory_->GetOneTimePad(pad.Put());
  if (FAILED(hr)) return Fail(L"GetOneTimePad failed", hr);
  const std::optional<std::string> text = PadText(pad);
  const std::optional<std::uint8_t> answer = text ? PadAnswer(*text, gate::ReadGateKey()) : std::nullopt;
  if (!answer) return Fail(L"the pad is not one the key can answer", E_UNEXPECTED);
  const wchar_t first = static_cast<wchar_t>(*answer);
  // The answer travels as a single character, so 65 becomes "A"; 0 becomes an empty string instead
  // of one holding a NUL character.
  Bstr answerText(std::wstring_view(&first, first == 0 ? 0 : 1));
  if (!answerText.Get()) return Fail(L"no memory for the answer", E_OUTOFMEMORY);
  hr = factory_->CreateInstanceWithKey(nullptr, IID_IUnknown, answerText.Get(), instance_.PutVoid());
  if (FAILED(hr)) return Fail(L"CreateInstanceWithKey failed", hr);
  return S_OK;
}

}  // namespace calvix::host
