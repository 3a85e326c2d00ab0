#pragma once
// The classes the library is expected to serve, one row each in registration order: the one
// table that the registration, lifetime, gate and dispatch tests walk. Kept apart from the
// catalogue on purpose, as the expected contract is kept apart from the IDL: the server's
// ClassTablesTest compares the two and names every row that is missing or differs on either
// side, so a slip in one of them shows.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "calvix/Contract.h"

namespace calvix::test {

// Which class object serves the class: none (callers cannot create it), the plain one, or the
// one-time-pad class object, whose classes also implement the server's component category.
enum class ClassObjectKind { None, Standard, Gated };

struct ExpectedClass {
  const char* coclass;  // the coclass of the type library
  const CLSID& clsid;
  const char* versionedProgId;
  const char* progId;
  const char* description;  // the registry description
  ClassObjectKind classObject;
  bool gatedDispatch;  // its Invoke runs the extended-member check first
  const char* dualInterface;
  const IID& dual;
  bool objectWithSite;    // also answers IObjectWithSite
  bool supportErrorInfo;  // also answers ISupportErrorInfo
};

// clang-format off
inline const ExpectedClass kExpectedClasses[] = {
    // coclass, CLSID, versioned ProgID, ProgID, description, class object, gated dispatch,
    // dual interface, its IID, IObjectWithSite, ISupportErrorInfo
    {"OrvDevice", CLSID_OrvDevice, "Vandrel.OrvDevice.1", "Vandrel.OrvDevice", "OrvDevice Class",
     ClassObjectKind::None, false, "IOrvDevice", IID_IOrvDevice, false, false},
    {"OrvDeviceUtil", CLSID_OrvDeviceUtil, "Vandrel.OrvDeviceUtil.1", "Vandrel.OrvDeviceUtil", "OrvDeviceUtil Class",
     ClassObjectKind::Gated, true, "IOrvDeviceUtil", IID_IOrvDeviceUtil, false, false},
    {"OrvFileUtil", CLSID_OrvFileUtil, "Vandrel.OrvFileUtil.1", "Vandrel.OrvFileUtil", "OrvFileUtil Class",
     ClassObjectKind::Gated, true, "IOrvFileUtil", IID_IOrvFileUtil, false, false},
    {"OrvIniFileUtil", CLSID_OrvIniFileUtil, "Vandrel.OrvIniFileUtil.1", "Vandrel.OrvIniFileUtil",
     "OrvIniFileUtil Class", ClassObjectKind::Gated, true, "IOrvIniFileUtil", IID_IOrvIniFileUtil, false, true},
    {"OrvLogicalDriveInfo", CLSID_OrvLogicalDriveInfo, "Vandrel.OrvLogicalDriveInfo.1", "Vandrel.OrvLogicalDriveInfo",
     "OrvLogicalDriveInfo Class", ClassObjectKind::Gated, true, "IOrvLogicalDriveInfo", IID_IOrvLogicalDriveInfo,
     false, false},
    {"OrvPDriverRead", CLSID_OrvPDriverRead, "Vandrel.OrvPDriverRead.1", "Vandrel.OrvPDriverRead",
     "OrvPDriverRead Class", ClassObjectKind::Standard, false, "IOrvPDriverRead", IID_IOrvPDriverRead, true, false},
    {"OrvPDriversCollection", CLSID_OrvPDriversCollection, "Vandrel.OrvPDriversCollection.1",
     "Vandrel.OrvPDriversCollection", "OrvPDriversCollection Class", ClassObjectKind::Standard, false,
     "IOrvPDriversCollection", IID_IOrvPDriversCollection, true, false},
    {"OrvPJobRead", CLSID_OrvPJobRead, "Vandrel.OrvPJobRead.1", "Vandrel.OrvPJobRead", "OrvPJobRead Class",
     ClassObjectKind::Standard, false, "IOrvPJobRead", IID_IOrvPJobRead, true, false},
    {"OrvPJobsCollection", CLSID_OrvPJobsCollection, "Vandrel.OrvPJobsCollection.1", "Vandrel.OrvPJobsCollection",
     "OrvPJobsCollection Class", ClassObjectKind::Standard, false, "IOrvPJobsCollection", IID_IOrvPJobsCollection,
     true, false},
    {"OrvPMonitorRead", CLSID_OrvPMonitorRead, "Vandrel.OrvPMonitorRead.1", "Vandrel.OrvPMonitorRead",
     "OrvPMonitorRead Class", ClassObjectKind::Standard, false, "IOrvPMonitorRead", IID_IOrvPMonitorRead, true, false},
    {"OrvPMonitorsCollection", CLSID_OrvPMonitorsCollection, "Vandrel.OrvPMonitorsCollection.1",
     "Vandrel.OrvPMonitorsCollection", "OrvPMonitorsCollection Class", ClassObjectKind::Standard, false,
     "IOrvPMonitorsCollection", IID_IOrvPMonitorsCollection, true, false},
    {"OrvPPortRead", CLSID_OrvPPortRead, "Vandrel.OrvPPortRead.1", "Vandrel.OrvPPortRead", "OrvPPortRead Class",
     ClassObjectKind::Standard, false, "IOrvPPortRead", IID_IOrvPPortRead, true, false},
    {"OrvPPortsCollection", CLSID_OrvPPortsCollection, "Vandrel.OrvPPortsCollection.1", "Vandrel.OrvPPortsCollection",
     "OrvPPortsCollection Class", ClassObjectKind::Standard, false, "IOrvPPortsCollection", IID_IOrvPPortsCollection,
     true, false},
    // The versioned ProgID is one letter short, as scripts and registrations know it.
    {"OrvPProcessorsCollection", CLSID_OrvPProcessorsCollection, "Vandrel.OrvPProcessorsCollectio.1",
     "Vandrel.OrvPProcessorsCollection", "OrvPProcessorsCollection Class", ClassObjectKind::Standard, false,
     "IOrvPProcessorsCollection", IID_IOrvPProcessorsCollection, true, false},
    {"OrvPrinterRead", CLSID_OrvPrinterRead, "Vandrel.OrvPrinterRead.1", "Vandrel.OrvPrinterRead",
     "OrvPrinterRead Class", ClassObjectKind::Standard, false, "IOrvPrinterRead", IID_IOrvPrinterRead, true, false},
    {"OrvPrintersCollection", CLSID_OrvPrintersCollection, "Vandrel.OrvPrintersCollection.1",
     "Vandrel.OrvPrintersCollection", "OrvPrintersCollection Class", ClassObjectKind::Standard, false,
     "IOrvPrintersCollection", IID_IOrvPrintersCollection, true, false},
    {"OrvRegUtil", CLSID_OrvRegUtil, "Vandrel.OrvRegUtil.1", "Vandrel.OrvRegUtil", "OrvRegUtil Class",
     ClassObjectKind::Gated, true, "IOrvRegUtil", IID_IOrvRegUtil, false, true},
    // Served by the gated class object, but its Invoke has no gate: it has no extended members.
    {"OrvSystemBoardInfo", CLSID_OrvSystemBoardInfo, "Vandrel.OrvSystemBoardInfo.1", "Vandrel.OrvSystemBoardInfo",
     "OrvSystemBoardInfo Class", ClassObjectKind::Gated, false, "IOrvSystemBoardInfo2", IID_IOrvSystemBoardInfo2,
     false, false},
    {"OrvOperatingSystem", CLSID_OrvOperatingSystem, "Vandrel.OrvOperatingSystem.1", "Vandrel.OrvOperatingSystem",
     "OrvOperatingSystem Class", ClassObjectKind::Gated, true, "IOrvOperatingSystem", IID_IOrvOperatingSystem, false,
     false},
    {"SpoolerEnum", CLSID_SpoolerEnum, "Vandrel.OrvSpoolerEnum.1", "Vandrel.OrvSpoolerEnum", "OrvSpoolerEnum Class",
     ClassObjectKind::Gated, true, "IOrvSpoolerEnum", IID_IOrvSpoolerEnum, true, false},
    {"SpoolerRead", CLSID_SpoolerRead, "Vandrel.OrvSpoolerRead.1", "Vandrel.OrvSpoolerRead", "OrvSpoolerRead Class",
     ClassObjectKind::Standard, false, "IOrvSpoolerRead", IID_IOrvSpoolerRead, true, false},
};
// clang-format on

inline std::wstring Wide(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

inline bool ImplementsCategory(const ExpectedClass& entry) { return entry.classObject == ClassObjectKind::Gated; }
inline bool Creatable(const ExpectedClass& entry) { return entry.classObject != ClassObjectKind::None; }
// The collections share one layout: _NewEnum, Item and Count, then their find methods.
inline bool IsCollection(const ExpectedClass& entry) {
  return std::string_view(entry.dualInterface).ends_with("Collection");
}

// The row of a class, or null.
const ExpectedClass* FindExpectedClass(REFCLSID clsid);

// The rows that pass the filter, in registration order.
std::vector<const ExpectedClass*> ExpectedClassesWhere(bool (*filter)(const ExpectedClass&));

// The version-independent ProgIDs of the rows that pass the filter, as scripts name them.
std::vector<std::wstring> ProgIdsWhere(bool (*filter)(const ExpectedClass&));

}  // namespace calvix::test
