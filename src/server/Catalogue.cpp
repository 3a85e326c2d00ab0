#include "server/Catalogue.h"

#include "platform/FailureTrace.h"
#include "platform/Status.h"

#include "devices/OrvDevice.h"
#include "devices/OrvDeviceUtil.h"
#include "files/OrvFileUtil.h"
#include "gate/GatedClassFactory.h"
#include "ini/OrvIniFileUtil.h"
#include "registry/OrvRegUtil.h"
#include "spooler/SpoolerItems.h"
#include "spooler/SpoolerCollections.h"
#include "spooler/SpoolerEnum.h"
#include "spooler/SpoolerRead.h"
#include "sysinfo/OrvLogicalDriveInfo.h"
#include "sysinfo/OrvOperatingSystem.h"
#include "sysinfo/OrvSystemBoardInfo.h"

namespace calvix::server {

namespace {

constexpr ClassObjectCreator kStandard = &com::CreateClassObject<com::StandardClassObject>;
// The rows that use this creator are exactly those whose flag is true; rows with the standard
// creator or none have false.
constexpr ClassObjectCreator kGated = &com::CreateClassObject<gate::GatedClassObject>;
// Marks a class that cannot be requested by CLSID. GetClassObject passes over such a row, although
// the row still carries an instance creator.
constexpr ClassObjectCreator kNoClassObject = nullptr;

// Registration order. OrvDevice is registered but has no class object: only the device
// inventory makes device objects.
// One class a row, kept as written. Each row has its counterpart in the tests' expected
// classes (src/testkit/ExpectedClasses.h); com.ClassTablesTest names a row one side lacks.
// clang-format off
CatalogueEntry g_entries[] = {
    {CLSID_OrvDevice, "Vandrel.OrvDevice.1", "Vandrel.OrvDevice", "OrvDevice Class", kNoClassObject,
     com::CreateInstance<devices::COrvDevice>, false, {}},
    {CLSID_OrvDeviceUtil, "Vandrel.OrvDeviceUtil.1", "Vandrel.OrvDeviceUtil", "OrvDeviceUtil Class", kGated,
     com::CreateInstance<devices::COrvDeviceUtil>, true, {}},
    {CLSID_OrvFileUtil, "Vandrel.OrvFileUtil.1", "Vandrel.OrvFileUtil", "OrvFileUtil Class", kGated,
     com::CreateInstance<files::COrvFileUtil>, true, {}},
    {CLSID_OrvIniFileUtil, "Vandrel.OrvIniFileUtil.1", "Vandrel.OrvIniFileUtil", "OrvIniFileUtil Class", kGated,
     com::CreateInstance<ini::COrvIniFileUtil>, true, {}},
    {CLSID_OrvLogicalDriveInfo, "Vandrel.OrvLogicalDriveInfo.1", "Vandrel.OrvLogicalDriveInfo",
     "OrvLogicalDriveInfo Class", kGated, com::CreateInstance<sysinfo::COrvLogicalDriveInfo>, true, {}},
    {CLSID_OrvPDriverRead, "Vandrel.OrvPDriverRead.1", "Vandrel.OrvPDriverRead", "OrvPDriverRead Class", kStandard,
     com::CreateInstance<spooler::COrvPDriverRead>, false, {}},
    {CLSID_OrvPDriversCollection, "Vandrel.OrvPDriversCollection.1", "Vandrel.OrvPDriversCollection",
     "OrvPDriversCollection Class", kStandard, com::CreateInstance<spooler::COrvPDriversCollection>, false, {}},
    {CLSID_OrvPJobRead, "Vandrel.OrvPJobRead.1", "Vandrel.OrvPJobRead", "OrvPJobRead Class", kStandard,
     com::CreateInstance<spooler::COrvPJobRead>, false, {}},
    {CLSID_OrvPJobsCollection, "Vandrel.OrvPJobsCollection.1", "Vandrel.OrvPJobsCollection",
     "OrvPJobsCollection Class", kStandard, com::CreateInstance<spooler::COrvPJobsCollection>, false, {}},
    {CLSID_OrvPMonitorRead, "Vandrel.OrvPMonitorRead.1", "Vandrel.OrvPMonitorRead", "OrvPMonitorRead Class",
     kStandard, com::CreateInstance<spooler::COrvPMonitorRead>, false, {}},
    {CLSID_OrvPMonitorsCollection, "Vandrel.OrvPMonitorsCollection.1", "Vandrel.OrvPMonitorsCollection",
     "OrvPMonitorsCollection Class", kStandard, com::CreateInstance<spooler::COrvPMonitorsCollection>, false, {}},
    {CLSID_OrvPPortRead, "Vandrel.OrvPPortRead.1", "Vandrel.OrvPPortRead", "OrvPPortRead Class", kStandard,
     com::CreateInstance<spooler::COrvPPortRead>, false, {}},
    {CLSID_OrvPPortsCollection, "Vandrel.OrvPPortsCollection.1", "Vandrel.OrvPPortsCollection",
     "OrvPPortsCollection Class", kStandard, com::CreateInstance<spooler::COrvPPortsCollection>, false, {}},
    // The versioned ProgID is one letter short; scripts and registrations rely on it as it is.
    {CLSID_OrvPProcessorsCollection, "Vandrel.OrvPProcessorsCollectio.1", "Vandrel.OrvPProcessorsCollection",
     "OrvPProcessorsCollection Class", kStandard, com::CreateInstance<spooler::COrvPProcessorsCollection>, false, {}},
    {CLSID_OrvPrinterRead, "Vandrel.OrvPrinterRead.1", "Vandrel.OrvPrinterRead", "OrvPrinterRead Class", kStandard,
     com::CreateInstance<spooler::COrvPrinterRead>, false, {}},
    {CLSID_OrvPrintersCollection, "Vandrel.OrvPrintersCollection.1", "Vandrel.OrvPrintersCollection",
     "OrvPrintersCollection Class", kStandard, com::CreateInstance<spooler::COrvPrintersCollection>, false, {}},
    {CLSID_OrvRegUtil, "Vandrel.OrvRegUtil.1", "Vandrel.OrvRegUtil", "OrvRegUtil Class", kGated,
     com::CreateInstance<registry::COrvRegUtil>, true, {}},
    {CLSID_OrvSystemBoardInfo, "Vandrel.OrvSystemBoardInfo.1", "Vandrel.OrvSystemBoardInfo",
     "OrvSystemBoardInfo Class", kGated, com::CreateInstance<sysinfo::COrvSystemBoardInfo>, true, {}},
    {CLSID_OrvOperatingSystem, "Vandrel.OrvOperatingSystem.1", "Vandrel.OrvOperatingSystem",
     "OrvOperatingSystem Class", kGated, com::CreateInstance<sysinfo::COrvOperatingSystem>, true, {}},
    {CLSID_SpoolerEnum, "Vandrel.OrvSpoolerEnum.1", "Vandrel.OrvSpoolerEnum", "OrvSpoolerEnum Class", kGated,
     com::CreateInstance<spooler::CSpoolerEnum>, true, {}},
    {CLSID_SpoolerRead, "Vandrel.OrvSpoolerRead.1", "Vandrel.OrvSpoolerRead", "OrvSpoolerRead Class", kStandard,
     com::CreateInstance<spooler::CSpoolerRead>, false, {}},
};
// clang-format on

Catalogue g_catalogue;

}  // namespace

// The catalogue is defined after g_entries in the same source file, so it is constructed after the
// rows and destroyed before them.
Catalogue& TheCatalogue() { return g_catalogue; }

// The module outlives the catalogue: made first, it is destroyed last.
Catalogue::Catalogue() { com::Module(); }

// Releases the cached class objects while the module is still there.
Catalogue::~Catalogue() {
  // The rows are still alive at this point, and their own destructors later find empty pointers.
  // Left to those destructors, the releases would come after the catalogue is gone, when the
  // module is no longer sure to exist.
  for (CatalogueEntry& entry : g_entries) entry.cached.Reset();
}

// The span refers to the live rows, not copies, so a change made through it changes what
// GetClassObject sees. It also includes the row that has no class object.
std::span<CatalogueEntry> Catalogue::Entries() { return g_entries; }

// The cache is read and filled under the lock only: a caller either makes the class object or
// sees the one another caller stored, never a pointer read while it is being written.
HRESULT Catalogue::CachedClassObject(CatalogueEntry& entry, ComPtr<IUnknown>& object) {
  CriticalSectionLock lock(lock_);
  if (!entry.cached) {
    ComPtr<IUnknown> created;
    CALVIX_RETURN_IF_FAILED(entry.classObjectCreator(entry.instanceCreator, IID_IUnknown, created.PutVoid()));
    entry.cached = std::move(created);
  }
  object = entry.cached;
  return S_OK;
}

HRESULT Catalogue::GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return Fail(E_POINTER);
  *out = nullptr;
  for (CatalogueEntry& entry : g_entries) {
    if (!entry.classObjectCreator || entry.clsid != clsid) continue;
    ComPtr<IUnknown> object;
    CALVIX_RETURN_IF_FAILED(CachedClassObject(entry, object));
    const HRESULT hr = object->QueryInterface(iid, out);
    if (hr == S_OK && !*out) return Fail(CLASS_E_CLASSNOTAVAILABLE);
    return hr;
  }
  return Fail(CLASS_E_CLASSNOTAVAILABLE);
}

}  // namespace calvix::server
