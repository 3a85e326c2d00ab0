#include "spooler/SpoolerQuery.h"

#include <exception>

#include "platform/Bstr.h"
#include "platform/Trace.h"
#include "spooler/SpoolerBuilds.h"
#include "spooler/SpoolerRead.h"

namespace calvix::spooler {

namespace {

void RaiseProgress(SnapshotOwner& owner, LONG percent) {
  Variant value;
  V_VT(value.Get()) = VT_I4;
  V_I4(value.Get()) = percent;
  owner.RaiseSpoolerEvent(*value.Get());
}

// The build steps in their order. Their statuses are not examined: a collection that fails
// to fill stays as its build left it, and the run goes on.
void BuildSnapshot(SpoolerApi& spooler, SnapshotOwner& owner, SpoolerSnapshot& snapshot, bool isNt) {
  RaiseProgress(owner, kSnapshotProgress[0]);
  PrinterCensus census;
  BuildPrintersCollection(spooler, snapshot.printers, census, isNt);
  BuildDefaultPrinter(spooler, snapshot.defaultPrinter, snapshot.printers.Get(), isNt);
  RaiseProgress(owner, kSnapshotProgress[1]);
  BuildJobsCollection(spooler, snapshot.jobs, census, isNt);
  RaiseProgress(owner, kSnapshotProgress[2]);
  BuildDriversCollection(spooler, snapshot.drivers, isNt);
  RaiseProgress(owner, kSnapshotProgress[3]);
  BuildMonitorsCollection(spooler, snapshot.monitors, isNt);
  RaiseProgress(owner, kSnapshotProgress[4]);
  BuildPortsCollection(spooler, snapshot.ports, isNt);
  RaiseProgress(owner, kSnapshotProgress[5]);
  BuildProcessorsCollection(spooler, snapshot.printProcessors, isNt);
  RaiseProgress(owner, kSnapshotProgress[6]);
  snapshot.driverDirectory = ReadPrinterDriverDirectory(spooler);
  RaiseProgress(owner, kSnapshotProgress[7]);
}

int RunBuild(SpoolerApi& spooler, SnapshotOwner& owner, SpoolerSnapshot& snapshot, bool isNt) {
  try {
    BuildSnapshot(spooler, owner, snapshot, isNt);
    return kSnapshotComplete;
  } catch (const std::exception& error) {
    Trace("Error during SpoolerQueryThead\r\n");
    TraceFormat("%s\r\n", error.what());
  } catch (...) {
    Trace("Error during SpoolerQueryThead\r\n");
    Trace("unknown error\r\n");
  }
  return kSnapshotBuildError;
}

void HandOver(SnapshotRequest& request, ComPtr<com::ComObject<CSpoolerRead>>& root) {
  ComPtr<IOrvSpoolerRead> built(static_cast<IOrvSpoolerRead*>(root.Get()));
  root.Reset();
  if (!request.async) {
    request.result = std::move(built);
    return;
  }
  Variant completed;
  V_VT(completed.Get()) = VT_DISPATCH;
  V_DISPATCH(completed.Get()) = built.Detach();
  request.owner->RaiseSpoolerEvent(*completed.Get());
}

}  // namespace

int SpoolerQueryThread(SnapshotRequest& request) {
  SpoolerApi& spooler = *request.spooler;
  ComPtr<com::ComObject<CSpoolerRead>> root;
  const HRESULT created = com::MakeObject<CSpoolerRead>(root);
  const bool isNt = spooler.IsNtPlatform();
  // On a thread in no apartment this joins the multithreaded one for the run; a thread that
  // already belongs to an apartment keeps it (the call fails or only counts).
  const HRESULT joined = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  int code = kSnapshotComplete;
  if (FAILED(created)) {
    Trace("Unable to create a spooler read object\r\n");
    code = kSnapshotNoRoot;
  } else {
    code = RunBuild(spooler, *request.owner, root->Snapshot(), isNt);
    HandOver(request, root);
  }
  if (SUCCEEDED(joined)) ::CoUninitialize();
  return code;
}

}  // namespace calvix::spooler
