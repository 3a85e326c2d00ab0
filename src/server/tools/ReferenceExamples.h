#pragma once
// The examples of the object reference, one per task, as a script author would write them.
// Every class of the library is shown by at least one. The test script.ReferenceExamples runs
// each of them, as the reference prints it, in the 32-bit prefix: the plain ones under
// cscript.exe, those that change the machine under the trusted host calvixhost.exe.

namespace reference {

struct Example {
  const char* title;
  const char* classes;  // the coclasses the example shows, comma-separated
  bool changesMachine;  // calls extended members: needs a host that unlocked the process
  const char* code;     // VBScript
};

inline constexpr Example kExamples[] = {
    {"List printers with their jobs",
     "SpoolerEnum, SpoolerRead, OrvPrintersCollection, OrvPrinterRead, OrvPJobsCollection, OrvPJobRead", false,
     R"vbs(' WScript.CreateObject: the spooler object takes a site, which Wine's CreateObject cannot give.
Dim spooler, snapshot, printer, job
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum")
Set snapshot = spooler.GetSnapshot()
WScript.Echo snapshot.Printers.Count & " printers, " & snapshot.Jobs.Count & " jobs"
For Each printer In snapshot.Printers
  WScript.Echo printer.PrinterName & " on " & printer.PortName & " (" & printer.DriverName & "), " & _
               printer.NumberOfJobs & " jobs"
  ' A property's result is passed by value; a plain variable would need (name).
  For Each job In snapshot.Jobs.FindForPrinter(printer.PrinterName)
    WScript.Echo "  job " & job.JobId & ": " & job.DocumentName & " by " & job.UserName & ", " & job.StatusText
  Next
Next
' A miss is a blank printer, never Nothing.
If snapshot.Printers.Find("No Such Printer").PrinterName = "" Then WScript.Echo "no printer of that name"
)vbs"},
    {"Drivers, monitors, ports and print processors",
     "OrvPDriversCollection, OrvPDriverRead, OrvPMonitorsCollection, OrvPMonitorRead, OrvPPortsCollection, "
     "OrvPPortRead, OrvPProcessorsCollection",
     false,
     R"vbs(Dim snapshot, driver, monitor, port, processor, i
Set snapshot = WScript.CreateObject("Vandrel.OrvSpoolerEnum").GetSnapshot()
For Each driver In snapshot.Drivers
  WScript.Echo "driver " & driver.DriverName & " (" & driver.Environment & "): " & driver.DriverPath
Next
For Each monitor In snapshot.Monitors
  WScript.Echo "monitor " & monitor.MonitorName & " in " & monitor.MonitorDLL
Next
For Each port In snapshot.Ports
  WScript.Echo "port " & port.PortName & " of " & port.MonitorName & ", type " & port.PortType
Next
' The ports that share LPT1's monitor: FindForMonitor compares MonitorName.
Set port = snapshot.Ports.Find("LPT1:")
WScript.Echo snapshot.Ports.FindForMonitor(port.MonitorName).Count & " ports of " & port.MonitorName
' Item counts from 1.
For i = 1 To snapshot.PrintProcessors.Count
  WScript.Echo "print processor " & snapshot.PrintProcessors.Item(i)
Next
WScript.Echo "drivers live in " & snapshot.GetPrinterDriverDirectory()
)vbs"},
    {"Find files by pattern", "OrvFileUtil", false,
     R"vbs(Dim files, windows, found, path
Set files = CreateObject("Vandrel.OrvFileUtil")
windows = files.GetSpecialFolder("WINDOWS")
' A regular expression, not a wildcard: "*.ini" looks for a literal "*" and finds nothing.
WScript.Echo UBound(files.FindFiles(windows, "*.ini", False)) + 1 & " names hold a ""*"""
found = files.FindFiles(windows, "\.ini$", False)
WScript.Echo UBound(found) + 1 & " names end in .ini"
For Each path In found
  WScript.Echo path & ": " & files.GetFileSize(path) & " bytes, written " & files.GetFileDate(path) & _
               ", " & files.GetFileAttributes(path)
Next
' /expression/i ignores letter case: WIN.INI and win.ini alike.
found = files.FindFiles(windows, "/^win\.ini$/i", False)
If UBound(found) = 0 Then WScript.Echo "found " & found(0)
WScript.Echo "kernel32.dll " & files.GetFileVersion(files.GetSpecialFolder("SYSTEM") & "\kernel32.dll")
)vbs"},
    {"Read registry values", "OrvRegUtil", false,
     R"vbs(Dim reg, key, name, build, pack, fonts
Set reg = CreateObject("Vandrel.OrvRegUtil")
' A path ending in "\" names a key; otherwise its last part is a value name.
key = "HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\"
build = reg.ReadValue(key & "CurrentBuildNumber")
WScript.Echo "build " & build
For Each name In reg.EnumValueNames(key)
  WScript.Echo "value " & name
Next
' A DWORD arrives unsigned (VT_UI4): convert it before comparing it.
pack = reg.ReadValue("HKLM\SYSTEM\CurrentControlSet\Control\Windows\CSDVersion")
If CLng(pack) >= &H100 Then WScript.Echo "service pack " & CLng(pack) \ 256 & " (" & Hex(pack) & ")"
' The search is case-sensitive: a class such as [Aa] matches both cases.
fonts = reg.SearchSubKeysAndNames(key & "Fonts\", "[Cc]ourier")
For Each name In fonts
  WScript.Echo name & " = " & reg.ReadValue(name)
Next
)vbs"},
    {"Read an INI file", "OrvIniFileUtil", false,
     R"vbs(Dim fso, ini, path, stream, section, key
Set fso = CreateObject("Scripting.FileSystemObject")
path = fso.GetSpecialFolder(2).Path & "\CalvixExample.ini"
Set stream = fso.CreateTextFile(path, True)
stream.WriteLine "[Printer]"
stream.WriteLine "Name=Office"
stream.WriteLine "Copies=2"
stream.Close
Set ini = CreateObject("Vandrel.OrvIniFileUtil")
For Each section In ini.EnumSections(path)
  For Each key In ini.EnumNames(path, section)
    WScript.Echo "[" & section & "] " & key & " = " & ini.GetProfileString(path, section, key)
  Next
Next
WScript.Echo "copies: " & ini.GetProfileInt(path, "Printer", "Copies")
WScript.Echo ini.GetXmlFromIni(path).xml
fso.DeleteFile path
)vbs"},
    {"Facts of the system", "OrvOperatingSystem, OrvSystemBoardInfo, OrvLogicalDriveInfo", false,
     R"vbs(Dim os, board, drive
Set os = CreateObject("Vandrel.OrvOperatingSystem")
WScript.Echo os.Name & " " & os.Version & ", build " & os.BuildNumber & ", " & os.CSDVersion
WScript.Echo "language " & os.Iso639A & "-" & os.IsoCountryCode2 & ", TEMP is " & os.GetEnvironmentVariable("TEMP")
Set board = CreateObject("Vandrel.OrvSystemBoardInfo")
WScript.Echo "machine " & board.PcManufacturer & " " & board.PcModel & ", BIOS " & board.BIOSVersion & _
             ", board " & board.BoardId & " " & board.BoardVersion
Set drive = CreateObject("Vandrel.OrvLogicalDriveInfo")
WScript.Echo drive.MainDrivePath & " " & Round(drive.MainDriveFreeSpace / 1048576) & " MiB free of " & _
             Round(drive.MainDriveTotalSize / 1048576)
)vbs"},
    {"The maker's devices", "OrvDeviceUtil, OrvDevice", false,
     R"vbs(Dim devices, device
devices = CreateObject("Vandrel.OrvDeviceUtil").GetDevices()
WScript.Echo UBound(devices) + 1 & " devices of the maker"
For Each device In devices
  WScript.Echo device.DeviceNameFriendly & ", driver " & device.DriverVersion & " of " & device.DriverDate & _
               ", serial " & device.SerialNumber
Next
)vbs"},
    {"Write registry values, an INI line and a text file", "OrvRegUtil, OrvIniFileUtil, OrvFileUtil", true,
     R"vbs(' Extended members: refused with &H80070005 (E_ACCESSDENIED) unless a trusted host unlocked them.
Dim reg, key, count, mask, ini, files, path
Set reg = CreateObject("Vandrel.OrvRegUtil")
key = "HKCU\Software\CalvixExample\"
reg.CreateKey key, "made by the example"
' A plain variable arrives by reference and is refused: (count) passes its value.
count = 7
reg.WriteValue key & "Count", (count)
If CLng(reg.ReadValue(key & "Count")) = 7 Then WScript.Echo "Count is 7"
' -1 is stored as the DWORD 0xFFFFFFFF, which no Long holds: read it with CDbl or Hex.
reg.WriteValue key & "Mask", -1
mask = reg.ReadValue(key & "Mask")
WScript.Echo "Mask " & Hex(mask) & " = " & CDbl(mask)
reg.DeleteRegPath key & "Count"
reg.DeleteRegPath key & "Mask"
reg.DeleteRegPath key

Set files = CreateObject("Vandrel.OrvFileUtil")
path = files.GetSpecialFolder("TEMP") & "CalvixExample.txt"
Set ini = CreateObject("Vandrel.OrvIniFileUtil")
ini.WriteProfileString path & ".ini", "Printer", "Name", "Office"
WScript.Echo "INI: " & ini.GetProfileString(path & ".ini", "Printer", "Name")
' The content is written whole, a zero character too; ReadTextFile stops at the zero.
files.WriteTextFile path, "a" & Chr(0) & "b"
WScript.Echo files.GetFileSize(path) & " bytes written, read back: " & files.ReadTextFile(path)
CreateObject("Scripting.FileSystemObject").DeleteFile path & "*"
)vbs"},
};

}  // namespace reference
