' The operating-system and system-board objects on a 64-bit system, run by both script hosts:
' every fact, from the registry (the product name from the 64-bit view first, the browser
' version from the 32-bit view, the processor from keys kept once), the system and the firmware
' tables, is printed, and the 32-bit and the 64-bit object must print the same. Which view each
' fact comes from, with values that differ between the views, is OperatingSystemWow64Test's.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 4"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim os, board
Set os = CreateObject("Vandrel.OrvOperatingSystem")
Set board = CreateObject("Vandrel.OrvSystemBoardInfo")
WScript.Echo "bitness: " & os.GetEnvironmentVariable("PROCESSOR_ARCHITECTURE") & " process"

Sub Answer(what, text)
  WScript.Echo "answer: " & what & " = " & text
End Sub

Answer "OrvOperatingSystem.MajorVersion", os.MajorVersion
Answer "OrvOperatingSystem.MinorVersion", os.MinorVersion
Answer "OrvOperatingSystem.BuildNumber", os.BuildNumber
Answer "OrvOperatingSystem.CSDVersion", os.CSDVersion
Answer "OrvOperatingSystem.PlatformId", os.PlatformId
Answer "OrvOperatingSystem.ServicePackMajorVersion", os.ServicePackMajorVersion
Answer "OrvOperatingSystem.ServicePackMinorVersion", os.ServicePackMinorVersion
Answer "OrvOperatingSystem.SuiteMask", os.SuiteMask
Answer "OrvOperatingSystem.ProductType", os.ProductType
Answer "OrvOperatingSystem.LangId", os.LangId
Answer "OrvOperatingSystem.PrimaryLangId", os.PrimaryLangId
Answer "OrvOperatingSystem.SublangId", os.SublangId
Answer "OrvOperatingSystem.IsoCountryCode2", os.IsoCountryCode2
Answer "OrvOperatingSystem.Iso639A", os.Iso639A
Answer "OrvOperatingSystem.Name", os.Name
Answer "OrvOperatingSystem.Version", os.Version
Answer "OrvOperatingSystem.IEVersion", os.IEVersion
Answer "OrvSystemBoardInfo.PcModel", board.PcModel
Answer "OrvSystemBoardInfo.PcManufacturer", board.PcManufacturer
Answer "OrvSystemBoardInfo.PcSerialNumber", board.PcSerialNumber
Answer "OrvSystemBoardInfo.PcFormFactor", board.PcFormFactor
Answer "OrvSystemBoardInfo.BIOSVersion", board.BIOSVersion
Answer "OrvSystemBoardInfo.BIOSDate", board.BIOSDate
Answer "OrvSystemBoardInfo.CPUModel", board.CPUModel
Answer "OrvSystemBoardInfo.CPUIdentifier", board.CPUIdentifier
Answer "OrvSystemBoardInfo.CPUSpeed", board.CPUSpeed
Answer "OrvSystemBoardInfo.BoardId", board.BoardId
Answer "OrvSystemBoardInfo.BoardVersion", board.BoardVersion
Answer "OrvSystemBoardInfo.BoardSerialNumber", board.BoardSerialNumber
Answer "OrvSystemBoardInfo.PcVersion", board.PcVersion

Check os.Name <> "Unknown", "the product name is read, got " & os.Name
Check os.IEVersion <> "Unknown", "the browser version is read, got " & os.IEVersion
Check board.CPUIdentifier <> "Unknown", "the processor is read, got " & board.CPUIdentifier
Check os.GetEnvironmentVariable("ProgramW6432") <> "", "a 64-bit system's environment, got none"

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
