#pragma once
// The failure and partial-success statuses the members return, for the object reference.
// Statuses every member shares (the gate, the dispatcher, a missing result pointer, memory)
// are stated once in the generator's text, not per row. The test docs.MemberStatuses fails
// when a room's member code names a status that no row of that room's interfaces lists.

namespace reference {

struct StatusRow {
  const char* interfaceName;
  const char* members;  // "every member" or a list
  const char* status;   // "0x80070057 E_INVALIDARG": the value, then the name the code uses
  const char* when;
};

inline constexpr StatusRow kStatuses[] = {
    // The device inventory.
    {"IOrvDeviceUtil", "GetDevices", "0x80004005 E_FAIL",
     "the device class key cannot be read; record \"Unable to read root device registry location\""},
    {"IOrvDevice", "every member", "none", "the facts were read when the device was listed"},

    // Files.
    {"IOrvFileUtil", "every member", "0x80070057 E_INVALIDARG",
     "a path or name holding a zero character or longer than its limit (Text limits); FindFiles and "
     "WriteTextFile also set a record"},
    {"IOrvFileUtil", "every member but FileExist", "0x80070000 + e (StatusFromLastError)",
     "the file system's error e: 0x80070002 no such file, 0x80070003 no such folder, 0x80070005 access denied, "
     "0x80070020 the file is in use, 0x80070781 a link loop the system stopped"},
    {"IOrvFileUtil", "FindFiles", "0x80070057 E_INVALIDARG",
     "a malformed SearchExpr; record \"Invalid Regular Expression\""},
    {"IOrvFileUtil", "FindFiles", "0x8004000C",
     "the expression needed more matching work on one name than the step budget; record \"Regular Expression "
     "Too Complex\" (Search expressions)"},
    {"IOrvFileUtil", "GetSpecialFolder", "0x80070057 E_INVALIDARG",
     "a name not in the table; record \"Special Folder Id not Recognized\" (with E_FAIL in the record)"},
    {"IOrvFileUtil", "GetSpecialFolder", "0x80004005 E_FAIL",
     "the shell gives the folder no path and no reason (a virtual folder); record: the system's text"},
    {"IOrvFileUtil", "GetFileSigner", "0x80880361",
     "never returned: a file without a signature gives \"File Not Signed\" and S_OK"},
    {"IOrvFileUtil", "GetFileSigner", "0x80004003 E_POINTER",
     "the signed-code component cannot be created (Wine has none)"},
    {"IOrvFileUtil", "GetFileSigner", "0x8000FFFF E_UNEXPECTED",
     "the component answered with a signer or name of the wrong type; other failures of the component are "
     "returned as it reports them (DISP_E_EXCEPTION unpacked to its status)"},
    {"IOrvFileUtil", "WriteTextFile", "0x00000001 S_FALSE",
     "fewer bytes written than the text holds; record \"The bytes written did not match the file size\""},

    // INI files.
    {"IOrvIniFileUtil", "every member", "0x80070057 E_INVALIDARG",
     "a text past its limit, holding a zero character or a line break, or a name the file format would read "
     "back otherwise (Text limits)"},
    {"IOrvIniFileUtil", "every member", "0x80070000 + e (StatusFromWin32)",
     "the system's error e: 0x80070002 ERROR_FILE_NOT_FOUND for a missing file (EnumSections, EnumNames, "
     "GetXmlFromIni), or the error of a write the profile functions refused"},
    {"IOrvIniFileUtil", "GetProfileInt", "0x80070490 ERROR_NOT_FOUND",
     "the key is missing (or holds -1, which reads the same)"},
    {"IOrvIniFileUtil", "GetXmlFromIni", "0x800700DF ERROR_FILE_TOO_LARGE", "the document would pass its limit"},
    {"IOrvIniFileUtil", "GetXmlFromIni, WriteIniFromXml", "0x80004005 E_FAIL",
     "the XML parser refused the text without a status of its own (else its status)"},
    {"IOrvIniFileUtil", "GetXmlFromIni", "0x8000FFFF E_UNEXPECTED", "an internal state that cannot occur"},
    {"IOrvIniFileUtil", "WriteIniFromXml", "0x80004002 E_NOINTERFACE", "XmlDoc is Nothing or no XML document"},
    {"IOrvIniFileUtil", "WriteIniFromXml", "0x80070002 ERROR_FILE_NOT_FOUND", "the document names no filepath"},
    {"IOrvIniFileUtil", "WriteIniFromXml", "0x8007000D ERROR_INVALID_DATA",
     "an entry without key or value; nothing after it is written"},

    // The registry.
    {"IOrvRegUtil", "every member", "0x800700A1",
     "a RegPath the grammar does not admit: unknown root (names are case-sensitive), nothing after the root, "
     "or the value form where a key (ending in \"\\\") is needed"},
    {"IOrvRegUtil", "every member", "0x80070057 E_INVALIDARG",
     "a RegPath or RegExpr holding a zero character or past its limit (Text limits); FullPath neither a "
     "boolean nor omitted"},
    {"IOrvRegUtil", "every member", "0x80070000 + e (StatusFromWin32)",
     "the registry's error e: 0x80070002 ERROR_FILE_NOT_FOUND no such key or value, 0x80070005 access denied"},
    {"IOrvRegUtil", "ReadValue", "0x8007000D", "a registry type ReadValue cannot convert"},
    {"IOrvRegUtil", "ReadValue", "0x8007007A", "an expandable string past its limit (Text limits)"},
    {"IOrvRegUtil", "ReadValue", "0x80004005 E_FAIL", "the expansion failed without a system error"},
    {"IOrvRegUtil", "EnumValueNames, EnumSubKeys, SearchSubKeysAndNames", "0x800704D5",
     "another program changed the key's names during every listing the call made: try again"},
    {"IOrvRegUtil", "SearchSubKeysAndNames", "0x80040000 + n",
     "a malformed RegExpr, n the compiler's number: 0x80040001 out of memory, 0x80040002 \"}\" expected, "
     "0x80040003 \")\" expected, 0x80040004 \"]\" expected (also a backslash ending a class), 0x80040005 an "
     "abbreviation failed, 0x80040006 empty class, 0x80040007 back-reference to a group not opened, 0x80040008 "
     "range upside down, 0x80040009 a repetition of what may match nothing, 0x8004000A (never: an empty RegExpr stands "
     "for .*), "
     "0x8004000B a backslash as the last character (it escapes nothing)"},
    {"IOrvRegUtil", "SearchSubKeysAndNames", "0x8004000C",
     "the step budget ran out on one name (Search expressions); no record"},
    {"IOrvRegUtil", "SearchSubKeysAndNames", "0x800703FA",
     "never returned: a key deleted while the walk is inside it is passed over"},
    {"IOrvRegUtil", "WriteValue, CreateKey", "0x8007000D",
     "a Value of a type the registry has no form for: a plain variable (passed by reference), a Double, a "
     "Boolean, an array..."},
    {"IOrvRegUtil", "WriteValue, CreateKey", "0x80070057 E_INVALIDARG", "a string Value past its limit"},
    {"IOrvRegUtil", "DeleteRegPath", "0x80070091", "the key has subkeys (deletion never recurses)"},

    // The spooler.
    {"IOrvSpoolerEnum", "GetSnapshotAsync", "0x80070000 + e (StatusFromLastError)",
     "the worker thread could not be started"},
    {"IOrvSpoolerEnum", "GetSnapshot", "none", "S_OK; the snapshot is Nothing when none could be made"},
    {"IOrvSpoolerEnum", "GetSnapshotAsync", "0x8000FFFF E_UNEXPECTED", "the object is being released"},
    {"IOrvSpoolerEnum", "SetDefaultPrinter, RemovePrinter, ClearPrintQueue", "0x80070057 E_INVALIDARG",
     "Printer is neither a text nor a printer object (a plain variable arrives by reference: write (name)), "
     "or the name is past its limit or holds a zero character or a line break"},
    {"IOrvSpoolerEnum", "RemovePrinter", "0x80004005 E_FAIL", "no printer of that name can be opened"},
    {"IOrvSpoolerEnum", "AddPrinter", "0x80070057 E_INVALIDARG", "a name past its limit or holding a zero character"},
    {"IOrvSpoolerEnum", "AddPrinter", "0x80004005 E_FAIL", "the spooler refused the printer"},
    {"IOrvSpoolerRead", "GetDefaultPrinter", "0x80004005 E_FAIL", "memory ran out while the printer was looked up"},
    {"IOrvSpoolerRead", "GetDeviceCapabilities", "0x80004001 E_NOTIMPL", "always (VBScript error 445)"},
    {"IOrvPrintersCollection, IOrvPJobsCollection, IOrvPDriversCollection, IOrvPMonitorsCollection, "
     "IOrvPPortsCollection, IOrvPProcessorsCollection",
     "Item", "0x80070057 E_INVALIDARG", "an index below 1 (VBScript error 5)"},
    {"IOrvPrintersCollection, IOrvPJobsCollection, IOrvPDriversCollection, IOrvPMonitorsCollection, "
     "IOrvPPortsCollection, IOrvPProcessorsCollection",
     "Item", "0x80004005 E_FAIL", "an index past Count"},
    {"IOrvPJobsCollection, IOrvPDriversCollection, IOrvPPortsCollection", "FindForPrinter, FindForMonitor",
     "0x80070057 E_INVALIDARG", "an argument neither a text nor an object (a plain variable: write (name))"},
    {"IOrvPJobsCollection, IOrvPDriversCollection, IOrvPPortsCollection", "FindForPrinter, FindForMonitor",
     "0x80004005 E_FAIL", "an object of another kind"},
    {"IOrvPrinterRead, IOrvPJobRead, IOrvPDriverRead, IOrvPMonitorRead, IOrvPPortRead", "every member", "none",
     "the fields were read when the snapshot was taken"},

    // The system.
    {"IOrvOperatingSystem", "GetEnvironmentVariable", "0x800700CB", "no such variable"},
    {"IOrvOperatingSystem", "GetEnvironmentVariable", "0x80070057 E_INVALIDARG",
     "a Name holding a zero character or past its limit"},
    {"IOrvLogicalDriveInfo", "every member", "0x80004005 E_FAIL", "the Windows folder names no drive"},
    {"IOrvLogicalDriveInfo", "every member", "0x80070000 + e (StatusFromLastError)", "the drive cannot be asked"},
    {"IOrvSystemBoardInfo, IOrvSystemBoardInfo2", "every member", "none",
     "a fact the firmware or the registry does not give is the empty text"},
};

}  // namespace reference
