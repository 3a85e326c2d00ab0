' The system-board and operating-system objects as VBScript under cscript receives them (every
' property answers, with its variant type), side by side with what the platform's WMI reports.
' Each compared property prints one line "property | ours | WMI". How each fact is derived is
' SystemInfoTest's.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 89"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim board, os
Set board = CreateObject("Vandrel.OrvSystemBoardInfo")
Set os = CreateObject("Vandrel.OrvOperatingSystem")

Function BoardValue(name)
  Select Case name
    Case "PcModel": BoardValue = board.PcModel
    Case "PcManufacturer": BoardValue = board.PcManufacturer
    Case "PcSerialNumber": BoardValue = board.PcSerialNumber
    Case "PcFormFactor": BoardValue = board.PcFormFactor
    Case "BIOSVersion": BoardValue = board.BIOSVersion
    Case "BIOSDate": BoardValue = board.BIOSDate
    Case "CPUModel": BoardValue = board.CPUModel
    Case "CPUIdentifier": BoardValue = board.CPUIdentifier
    Case "CPUSpeed": BoardValue = board.CPUSpeed
    Case "BoardId": BoardValue = board.BoardId
    Case "BoardVersion": BoardValue = board.BoardVersion
    Case "BoardSerialNumber": BoardValue = board.BoardSerialNumber
    Case "PcVersion": BoardValue = board.PcVersion
    Case "OEMString": BoardValue = board.OEMString
  End Select
End Function

Function OsValue(name)
  Select Case name
    Case "MajorVersion": OsValue = os.MajorVersion
    Case "MinorVersion": OsValue = os.MinorVersion
    Case "BuildNumber": OsValue = os.BuildNumber
    Case "CSDVersion": OsValue = os.CSDVersion
    Case "PlatformId": OsValue = os.PlatformId
    Case "ServicePackMajorVersion": OsValue = os.ServicePackMajorVersion
    Case "ServicePackMinorVersion": OsValue = os.ServicePackMinorVersion
    Case "SuiteMask": OsValue = os.SuiteMask
    Case "ProductType": OsValue = os.ProductType
    Case "LangId": OsValue = os.LangId
    Case "PrimaryLangId": OsValue = os.PrimaryLangId
    Case "SublangId": OsValue = os.SublangId
    Case "IsoCountryCode2": OsValue = os.IsoCountryCode2
    Case "Iso639A": OsValue = os.Iso639A
    Case "Name": OsValue = os.Name
    Case "Version": OsValue = os.Version
    Case "IEVersion": OsValue = os.IEVersion
  End Select
End Function

' ---- Every property answers, with the type the object promises ---------------------------------
Dim name, value, values
Set values = CreateObject("Scripting.Dictionary")
For Each name In Split("PcModel PcManufacturer PcSerialNumber PcFormFactor BIOSVersion BIOSDate CPUModel " & _
                       "CPUIdentifier CPUSpeed BoardId BoardVersion BoardSerialNumber PcVersion OEMString")
  On Error Resume Next
  value = BoardValue(name)
  Check Err.Number = 0, "OrvSystemBoardInfo." & name & " answers, got error " & Hex(Err.Number)
  On Error GoTo 0
  Check VarType(value) = vbString, name & " is a String"
  values(name) = value
Next
' The firmware table is readable under this platform: "Unknown" would mean it was not. (A chassis
' type of 2 is itself named "Unknown", so PcFormFactor is not held to this.)
For Each name In Split("PcModel PcManufacturer PcSerialNumber BIOSVersion BIOSDate BoardId BoardVersion " & _
                       "BoardSerialNumber PcVersion OEMString")
  Check values(name) <> "Unknown", name & " was read from the tables, got Unknown"
Next

For Each name In Split("MajorVersion MinorVersion BuildNumber PlatformId ServicePackMajorVersion " & _
                       "ServicePackMinorVersion SuiteMask ProductType LangId PrimaryLangId SublangId")
  On Error Resume Next
  value = OsValue(name)
  Check Err.Number = 0, "OrvOperatingSystem." & name & " answers, got error " & Hex(Err.Number)
  On Error GoTo 0
  Check VarType(value) = vbLong, name & " is a Long, got " & TypeName(value)
  values(name) = value
Next
For Each name In Split("CSDVersion IsoCountryCode2 Iso639A Name Version IEVersion")
  On Error Resume Next
  value = OsValue(name)
  Check Err.Number = 0, "OrvOperatingSystem." & name & " answers, got error " & Hex(Err.Number)
  On Error GoTo 0
  Check VarType(value) = vbString, name & " is a String"
  values(name) = value
Next

' ---- Side by side with WMI ---------------------------------------------------------------------
Dim wmi
Set wmi = GetObject("winmgmts:")

' The first row's property, or Null when the class or the property is not there.
Function WmiValue(className, propertyName)
  Dim rows, row
  WmiValue = Null
  On Error Resume Next
  Set rows = wmi.ExecQuery("SELECT " & propertyName & " FROM " & className)
  For Each row In rows
    WmiValue = row.Properties_.Item(propertyName).Value
    ' Wine's script engine cannot read the elements of WMI's integer arrays.
    If IsArray(WmiValue) Then WmiValue = "(an array this script cannot read)"
    Exit For
  Next
  Err.Clear
  On Error GoTo 0
End Function

Function Shown(v)
  If IsNull(v) Then
    Shown = "(not provided)"
  Else
    Shown = """" & v & """"
  End If
End Function

' SMBIOS gives the release date as mm/dd/yyyy, WMI as a CIM date-time yyyymmdd...
Function CimDate(smbiosDate)
  Dim parts
  parts = Split(smbiosDate, "/")
  CimDate = ""
  If UBound(parts) = 2 Then CimDate = parts(2) & parts(0) & parts(1)
End Function

' When the tables hold the string, WMI reads the same one; when they lack it, WMI shows a
' placeholder of its own, and the difference is only reported. Each comparison is one check
' whether or not both sides have a value, so the plan does not depend on the machine.
Sub CompareWithTables(ours, className, propertyName, label)
  Dim theirs, agrees
  theirs = WmiValue(className, propertyName)
  WScript.Echo "  " & label & " | " & Shown(values(ours)) & " | " & className & "." & propertyName & " = " & Shown(theirs)
  agrees = True
  If values(ours) <> "" And Not IsNull(theirs) Then
    If ours <> "BIOSDate" Then
      agrees = (Trim(values(ours)) = Trim(theirs))
    ElseIf CimDate(values(ours)) <> "" Then
      agrees = (CimDate(values(ours)) = Left(theirs, 8))
    End If
  End If
  Check agrees, label & " agrees with WMI where both have it"
End Sub

' Values that WMI takes from the same platform query as the object: they must agree.
Sub CompareExactly(ours, className, propertyName, expected)
  Dim theirs, agrees
  theirs = WmiValue(className, propertyName)
  WScript.Echo "  " & ours & " | " & Shown(values(ours)) & " | " & className & "." & propertyName & " = " & Shown(theirs)
  agrees = IsNull(theirs)
  If Not agrees Then agrees = (CStr(expected) = CStr(theirs))
  Check agrees, ours & " agrees with WMI where WMI has it"
End Sub

' Values from a different source than WMI's: reported only.
Sub Report(ours, className, propertyName)
  WScript.Echo "  " & ours & " | " & Shown(values(ours)) & " | " & className & "." & propertyName & " = " & _
               Shown(WmiValue(className, propertyName))
End Sub

WScript.Echo "property | ours | WMI"
CompareWithTables "PcManufacturer", "Win32_ComputerSystem", "Manufacturer", "PcManufacturer"
CompareWithTables "PcModel", "Win32_ComputerSystem", "Model", "PcModel"
CompareWithTables "PcSerialNumber", "Win32_ComputerSystemProduct", "IdentifyingNumber", "PcSerialNumber"
CompareWithTables "PcVersion", "Win32_ComputerSystemProduct", "Version", "PcVersion"
Report "PcFormFactor", "Win32_SystemEnclosure", "ChassisTypes"
CompareWithTables "BIOSVersion", "Win32_BIOS", "SMBIOSBIOSVersion", "BIOSVersion"
CompareWithTables "BIOSDate", "Win32_BIOS", "ReleaseDate", "BIOSDate"
CompareWithTables "BoardId", "Win32_BaseBoard", "Product", "BoardId"
CompareWithTables "BoardVersion", "Win32_BaseBoard", "Version", "BoardVersion"
CompareWithTables "BoardSerialNumber", "Win32_BaseBoard", "SerialNumber", "BoardSerialNumber"
Report "OEMString", "Win32_ComputerSystem", "OEMStringArray"
CompareExactly "CPUModel", "Win32_Processor", "Name", values("CPUModel")
Report "CPUIdentifier", "Win32_Processor", "Caption"
Dim speed
speed = WmiValue("Win32_Processor", "MaxClockSpeed")
If Not IsNull(speed) Then speed = speed & "MHz"
WScript.Echo "  CPUSpeed | " & Shown(values("CPUSpeed")) & " | Win32_Processor.MaxClockSpeed & ""MHz"" = " & Shown(speed)
Check IsNull(speed) Or values("CPUSpeed") = speed, "CPUSpeed agrees with WMI where WMI has it"
CompareExactly "Version", "Win32_OperatingSystem", "Version", _
               values("MajorVersion") & "." & values("MinorVersion") & "." & values("BuildNumber")
CompareExactly "BuildNumber", "Win32_OperatingSystem", "BuildNumber", values("BuildNumber")
CompareExactly "CSDVersion", "Win32_OperatingSystem", "CSDVersion", values("CSDVersion")
CompareExactly "ServicePackMajorVersion", "Win32_OperatingSystem", "ServicePackMajorVersion", values("ServicePackMajorVersion")
CompareExactly "ServicePackMinorVersion", "Win32_OperatingSystem", "ServicePackMinorVersion", values("ServicePackMinorVersion")
CompareExactly "ProductType", "Win32_OperatingSystem", "ProductType", values("ProductType")
Report "SuiteMask", "Win32_OperatingSystem", "SuiteMask"
Report "Name", "Win32_OperatingSystem", "Caption"
Report "LangId", "Win32_OperatingSystem", "OSLanguage"
Report "IsoCountryCode2", "Win32_OperatingSystem", "CountryCode"

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
