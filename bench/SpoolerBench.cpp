// Benchmark, not a test: a spooler with many printers, seen by a native client of the registered
// server. Needs the test printers' driver (src/spooler/tests/AddTestPrinters.exe first).
//
//   SpoolerBench add N       adds N printers "Calvix Bench NNNN" on FILE: (those present are kept)
//   SpoolerBench remove      deletes them again
//   SpoolerBench snapshot K  prints "first SECONDS" (a process's first snapshot, the spooler library
//                            already loaded) and "later SECONDS" (best of K more), from GetSnapshot
//   SpoolerBench first       prints "first SECONDS PRINTERS": the process's first snapshot alone
//   SpoolerBench read K      reads every printer of a snapshot (Item, then its six getters: seven
//                            calls each) from this single-threaded apartment, the snapshot taken
//                            synchronously and asynchronously; prints "read sync SECONDS PRINTERS"
//                            and "read async SECONDS PRINTERS" (best of K), the latter for a sink
//                            of this apartment (a script's) and, as "read async-free-threaded-sink",
//                            for a free-threaded sink. The free-threaded sink gets the root itself,
//                            as Windows gives it to every apartment of the process; under Wine the
//                            sink of this apartment gets a proxy into the worker's apartment
#include <windows.h>
#include <ocidl.h>
#include <oleauto.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchClock.h"
#include "calvix/Contract.h"

namespace {

constexpr char kDriverName[] = "Calvix Test PostScript";

std::string BenchPrinterName(int n) {
  char name[64];
  std::snprintf(name, sizeof name, "Calvix Bench %04d", n);
  return name;
}

int AddPrinters(int count) {
  int added = 0;
  for (int n = 0; n < count; ++n) {
    std::string name = BenchPrinterName(n);
    HANDLE printer = nullptr;
    if (::OpenPrinterA(name.data(), &printer, nullptr)) {
      ::ClosePrinter(printer);
      continue;
    }
    char port[] = "FILE:", processor[] = "winprint", datatype[] = "RAW";
    PRINTER_INFO_2A info{};
    info.pPrinterName = name.data();
    info.pPortName = port;
    info.pDriverName = const_cast<char*>(kDriverName);
    info.pPrintProcessor = processor;
    info.pDatatype = datatype;
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    printer = ::AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer) return std::fprintf(stderr, "AddPrinterA(%s) failed: %lu\n", name.c_str(), ::GetLastError()), 1;
    ::ClosePrinter(printer);
    ++added;
  }
  std::printf("bench printers added: %d\n", added);
  return 0;
}

int RemovePrinters() {
  int removed = 0;
  for (int n = 0; n < 10000; ++n) {
    std::string name = BenchPrinterName(n);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!::OpenPrinterA(name.data(), &printer, &access)) continue;
    removed += ::DeletePrinter(printer) ? 1 : 0;
    ::ClosePrinter(printer);
  }
  std::printf("bench printers removed: %d\n", removed);
  return 0;
}

// One call through IDispatch by name, as a script makes it.
HRESULT Call(IDispatch* object, const wchar_t* name, VARIANT* result, VARIANT* argument = nullptr) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS params{argument, nullptr, argument ? 1u : 0u, 0};
  ::VariantInit(result);
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, result,
                        nullptr, nullptr);
}

IDispatch* CreateSpooler() {
  CLSID clsid;
  IDispatch* spooler = nullptr;
  if (FAILED(::CLSIDFromProgID(L"Vandrel.OrvSpoolerEnum", &clsid)) ||
      FAILED(
          ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&spooler))))
    return nullptr;
  return spooler;
}

IDispatch* SyncSnapshot(IDispatch* spooler) {
  VARIANT result;
  if (FAILED(Call(spooler, L"GetSnapshot", &result)) || V_VT(&result) != VT_DISPATCH) return nullptr;
  return V_DISPATCH(&result);
}

// The events of the asynchronous snapshot; keeps the root that comes last. An object of this
// single-threaded apartment, as a script's sink is, or one that aggregates the free-threaded
// marshaler, as a native host's sink may.
class RootSink final : public IDispatch {
 public:
  explicit RootSink(bool freeThreaded) {
    if (freeThreaded) ::CoCreateFreeThreadedMarshaler(this, &marshaler_);
  }
  ~RootSink() {
    if (marshaler_) marshaler_->Release();
  }
  IDispatch* root = nullptr;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IMarshal && marshaler_) return marshaler_->QueryInterface(iid, out);
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__IOrvSpoolerEnumEvents) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (params && params->cArgs == 1 && V_VT(&params->rgvarg[0]) == VT_DISPATCH && !root) {
      root = V_DISPATCH(&params->rgvarg[0]);
      root->AddRef();
    }
    return S_OK;
  }

 private:
  IUnknown* marshaler_ = nullptr;
};

IDispatch* AsyncSnapshot(IDispatch* spooler, bool freeThreadedSink) {
  RootSink sink(freeThreadedSink);
  IConnectionPointContainer* container = nullptr;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
  if (FAILED(spooler->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))))
    return nullptr;
  container->FindConnectionPoint(DIID__IOrvSpoolerEnumEvents, &point);
  container->Release();
  if (!point || FAILED(point->Advise(&sink, &cookie))) return nullptr;
  VARIANT ignored;
  Call(spooler, L"GetSnapshotAsync", &ignored);
  while (!sink.root) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  point->Unadvise(cookie);
  point->Release();
  return sink.root;
}

// Every printer: Item, then its six getters.
long ReadPrinters(IDispatch* root) {
  static const wchar_t* const kGetters[] = {L"PrinterName",   L"PortName", L"DriverName",
                                            L"ProcessorName", L"Comment",  L"NumberOfJobs"};
  VARIANT printers, count;
  if (FAILED(Call(root, L"Printers", &printers)) || V_VT(&printers) != VT_DISPATCH) return -1;
  Call(V_DISPATCH(&printers), L"Count", &count);
  for (LONG i = 1; i <= V_I4(&count); ++i) {
    VARIANT index, item;
    V_VT(&index) = VT_I4;
    V_I4(&index) = i;
    if (FAILED(Call(V_DISPATCH(&printers), L"Item", &item, &index)) || V_VT(&item) != VT_DISPATCH) return -1;
    for (const wchar_t* getter : kGetters) {
      VARIANT value;
      Call(V_DISPATCH(&item), getter, &value);
      ::VariantClear(&value);
    }
    ::VariantClear(&item);
  }
  ::VariantClear(&printers);
  return V_I4(&count);
}

int Snapshots(int later) {
  IDispatch* spooler = CreateSpooler();
  if (!spooler) return std::fprintf(stderr, "cannot create Vandrel.OrvSpoolerEnum\n"), 1;
  ::LoadLibraryA("winspool.drv");  // as the floor, without the library's first load
  IDispatch* root = nullptr;
  const double first = calvix::bench::Seconds([&] { root = SyncSnapshot(spooler); });
  if (root) root->Release();
  const double best = calvix::bench::BestSeconds(later, [&] {
    if (IDispatch* next = SyncSnapshot(spooler)) next->Release();
  });
  std::printf("first %.4f\nlater %.4f\n", first, best);
  spooler->Release();
  return 0;
}

// "first SECONDS PRINTERS": this process's first snapshot, the spooler library already loaded,
// and nothing more (so that a large spooler is enumerated once).
int FirstSnapshot() {
  IDispatch* spooler = CreateSpooler();
  if (!spooler) return std::fprintf(stderr, "cannot create Vandrel.OrvSpoolerEnum\n"), 1;
  ::LoadLibraryA("winspool.drv");  // as the floor, without the library's first load
  IDispatch* root = nullptr;
  const double seconds = calvix::bench::Seconds([&] { root = SyncSnapshot(spooler); });
  VARIANT printers, count;
  V_VT(&count) = VT_EMPTY;
  if (root && SUCCEEDED(Call(root, L"Printers", &printers)) && V_VT(&printers) == VT_DISPATCH) {
    Call(V_DISPATCH(&printers), L"Count", &count);
    ::VariantClear(&printers);
  }
  std::printf("first %.4f %ld\n", seconds, V_VT(&count) == VT_I4 ? static_cast<long>(V_I4(&count)) : -1L);
  if (root) root->Release();
  spooler->Release();
  return 0;
}

int Reads(int runs) {
  IDispatch* spooler = CreateSpooler();
  if (!spooler) return std::fprintf(stderr, "cannot create Vandrel.OrvSpoolerEnum\n"), 1;
  IDispatch* sync = SyncSnapshot(spooler);
  IDispatch* async = AsyncSnapshot(spooler, false);
  IDispatch* asyncFree = AsyncSnapshot(spooler, true);
  if (!sync || !async || !asyncFree) return std::fprintf(stderr, "no snapshot\n"), 1;
  long printers = 0;
  const double syncSeconds = calvix::bench::BestSeconds(runs, [&] { printers = ReadPrinters(sync); });
  std::printf("read sync %.6f %ld\n", syncSeconds, printers);
  const double asyncSeconds = calvix::bench::BestSeconds(runs, [&] { printers = ReadPrinters(async); });
  std::printf("read async %.6f %ld\n", asyncSeconds, printers);
  const double freeSeconds = calvix::bench::BestSeconds(runs, [&] { printers = ReadPrinters(asyncFree); });
  std::printf("read async-free-threaded-sink %.6f %ld\n", freeSeconds, printers);
  asyncFree->Release();
  sync->Release();
  async->Release();
  spooler->Release();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "";
  const int number = argc >= 3 ? std::atoi(argv[2]) : 0;
  if (mode == "add") return AddPrinters(number);
  if (mode == "remove") return RemovePrinters();
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  int status = 2;
  if (mode == "snapshot") status = Snapshots(number > 0 ? number : 3);
  if (mode == "read") status = Reads(number > 0 ? number : 3);
  if (mode == "first") status = FirstSnapshot();
  ::CoUninitialize();
  if (status == 2) std::fprintf(stderr, "usage: SpoolerBench add N | remove | snapshot K | first | read K\n");
  return status;
}
