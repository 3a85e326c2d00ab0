// Benchmark, not a test: what one property read costs a native caller of the registered
// server, through IDispatch::Invoke (what every script call pays at least) and straight through
// the dual interface's vtable (the member's own work, no dispatch and no gate). Prints one line
// per getter: "floor NAME INVOKE_PER_SECOND VTABLE_PER_SECOND".
//   scripts/wine-run.sh build/win32/wineprefix build/win32/bench/DispatchFloor.exe
#include <windows.h>
#include <oleauto.h>

#include <cstdio>

#include "BenchClock.h"
#include "calvix/Contract.h"
#include "platform/Bstr.h"
#include "platform/ComPtr.h"
#include "testkit/ComTestKit.h"

namespace {

using calvix::Bstr;
using calvix::ComPtr;
using calvix::Variant;
using calvix::bench::BestSeconds;

constexpr int kCalls = 200000;
constexpr int kRuns = 3;

// Calls per second of Invoke(id) with the given arguments, or 0 when a call fails.
double InvokeRate(IDispatch* object, DISPID id, VARIANT* args, UINT argCount) {
  bool failed = false;
  const double seconds = BestSeconds(kRuns, [&] {
    DISPPARAMS params{args, nullptr, argCount, 0};
    for (int i = 0; i < kCalls && !failed; ++i) {
      Variant result;
      failed = FAILED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, result.Put(),
                                     nullptr, nullptr));
    }
  });
  return failed ? 0.0 : kCalls / seconds;
}

template <typename Read>
double VtableRate(Read&& read) {
  bool failed = false;
  const double seconds = BestSeconds(kRuns, [&] {
    for (int i = 0; i < kCalls && !failed; ++i) failed = FAILED(read());
  });
  return failed ? 0.0 : kCalls / seconds;
}

DISPID IdOf(IDispatch* object, const wchar_t* name) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  return SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) ? id : DISPID_UNKNOWN;
}

void Print(const char* name, double invoke, double vtable) {
  std::printf("floor %s %.0f %.0f\n", name, invoke, vtable);
}

void PlainGetter() {
  ComPtr<IDispatch> printer = calvix::test::CreateByProgId(L"Vandrel.OrvPrinterRead");
  ComPtr<IOrvPrinterRead> dual;
  if (!printer || FAILED(printer.As(dual))) return Print("plain", 0, 0);
  const double invoke = InvokeRate(printer.Get(), IdOf(printer.Get(), L"PrinterName"), nullptr, 0);
  const double vtable = VtableRate([&] {
    Bstr name;
    return dual->get_PrinterName(name.Put());
  });
  Print("plain", invoke, vtable);
}

void GatedGetter() {
  ComPtr<IDispatch> os = calvix::test::CreateByProgId(L"Vandrel.OrvOperatingSystem");
  ComPtr<IOrvOperatingSystem> dual;
  if (!os || FAILED(os.As(dual))) return Print("gated", 0, 0);
  const double invoke = InvokeRate(os.Get(), IdOf(os.Get(), L"LangId"), nullptr, 0);
  const double vtable = VtableRate([&] {
    LONG language = 0;
    return dual->get_LangId(&language);
  });
  Print("gated", invoke, vtable);
}

void DictionaryItem() {
  ComPtr<IDispatch> dictionary = calvix::test::CreateByProgId(L"Scripting.Dictionary");
  if (!dictionary) return Print("dictionary", 0, 0);
  Bstr key(L"key");
  Bstr value(L"value");
  VARIANT add[] = {calvix::test::Str(value), calvix::test::Str(key)};  // reversed, as Invoke takes them
  DISPPARAMS params{add, nullptr, 2, 0};
  dictionary->Invoke(IdOf(dictionary.Get(), L"Add"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                     nullptr, nullptr);
  VARIANT item[] = {calvix::test::Str(key)};
  Print("dictionary", InvokeRate(dictionary.Get(), DISPID_VALUE, item, 1), 0);
}

}  // namespace

int main() {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  PlainGetter();
  GatedGetter();
  DictionaryItem();
  ::CoUninitialize();
  return 0;
}
