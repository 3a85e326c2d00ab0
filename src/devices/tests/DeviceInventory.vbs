' The device inventory as a support script sees it: fixture devices written under the
' printer and image class keys of this machine, listed, and removed again.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Const ClassRoot = "SYSTEM\CurrentControlSet\Control\Class\"
Const PrinterClass = "{4D36E979-E325-11CE-BFC1-08002BE10318}"
Const ImageClass = "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}"

Dim shell
Set shell = CreateObject("WScript.Shell")

' The script host writes strings; reg.exe writes the multi-string and removes keys.
Sub RunReg(arguments)
  Check shell.Run("reg " & arguments, 0, True) = 0, "reg " & arguments
End Sub

Sub WriteValue(key, name, value, kind)
  shell.RegWrite "HKLM\" & key & "\" & name, value, kind
End Sub

Sub WriteMakerDevice(key, friendlyName)
  WriteValue key, "ProviderName", "Orvane", "REG_SZ"
  If friendlyName <> "" Then WriteValue key, "FriendlyName", friendlyName, "REG_SZ"
  WriteValue key, "DriverVersion", "6.1.7600.16385", "REG_SZ"
  WriteValue key, "DriverDate", "6-21-2006", "REG_SZ"
  WriteValue key, "DriverDesc", "%ProgramFiles%\Orvane", "REG_EXPAND_SZ"
  WriteValue key, "MatchingDeviceId", "usbprint\orvanephotojet3000", "REG_SZ"
  WriteValue key, "InfPath", "oem12.inf", "REG_SZ"
End Sub

Sub RemoveKey(key)
  RunReg "delete ""HKLM\" & key & """ /f"
End Sub

Function DeviceList(util)
  Dim devices
  devices = util.GetDevices()
  Check IsArray(devices), "GetDevices returns an array, got " & TypeName(devices)
  DeviceList = devices
End Function

Sub CheckDevice(device, friendlyName, fileName, classKey, serialNumber)
  Dim label
  label = classKey & ": "
  Check TypeName(device.DeviceNameFriendly) = "String", label & "facts are strings"
  Check device.DeviceNameFriendly = friendlyName, label & "DeviceNameFriendly " & device.DeviceNameFriendly
  Check device.DriverVersion = "6.1.7600.16385", label & "DriverVersion " & device.DriverVersion
  Check device.DriverFileName = fileName, label & "DriverFileName " & device.DriverFileName
  Check device.DriverDate = "6-21-2006", label & "DriverDate " & device.DriverDate
  Check device.DriverDescription = "%ProgramFiles%\Orvane", label & "DriverDescription " & device.DriverDescription
  Check device.ClassKey = classKey, label & "ClassKey " & device.ClassKey
  Check device.MatchingDeviceId = "usbprint\orvanephotojet3000", label & "MatchingDeviceId " & device.MatchingDeviceId
  Check device.SerialNumber = serialNumber, label & "SerialNumber " & device.SerialNumber
End Sub

Dim util, devices
Set util = CreateObject("Vandrel.OrvDeviceUtil")

' Nothing of the maker's installed yet: an array without elements.
devices = DeviceList(util)
Check UBound(devices) = -1, "no maker devices gives an empty array, UBound " & UBound(devices)

Dim printerKey, imageKey, otherKey, bareKey
printerKey = ClassRoot & PrinterClass & "\CalvixScript01"
imageKey = ClassRoot & ImageClass & "\CalvixScript01"
bareKey = ClassRoot & ImageClass & "\CalvixScript02"
otherKey = ClassRoot & PrinterClass & "\CalvixScript02"

WriteMakerDevice printerKey, "Orvane PhotoJet 3000"
RunReg "add ""HKLM\" & printerKey & """ /v CoInstallers32 /t REG_MULTI_SZ /d ""orvcoin.dll,OrvCoInstaller\0orvextra.dll,Other"" /f"
WriteMakerDevice imageKey, "Orvane PhotoJet 3000"
RunReg "add ""HKLM\" & imageKey & """ /v CoInstallers32 /t REG_MULTI_SZ /d ""orvcoin.dll,OrvCoInstaller\0orvextra.dll,Other"" /f"
' No friendly name and only the INF path for the driver file.
WriteMakerDevice bareKey, ""
' A provider that differs only in case is someone else's.
WriteMakerDevice otherKey, "Not listed"
WriteValue otherKey, "ProviderName", "orvane", "REG_SZ"

devices = DeviceList(util)
Check UBound(devices) = 2, "three maker devices listed, UBound " & UBound(devices)
If UBound(devices) = 2 Then
  CheckDevice devices(0), "Orvane PhotoJet 3000", "orvcoin.dll", printerKey, "CalvixScript01"
  CheckDevice devices(1), "Orvane PhotoJet 3000", "orvcoin.dll", imageKey, "NULL"
  CheckDevice devices(2), "NULL", "oem12.inf", bareKey, "NULL"
End If

' Every call reads the registry afresh.
RemoveKey imageKey
RemoveKey bareKey
RemoveKey otherKey
devices = DeviceList(util)
Check UBound(devices) = 0, "one device left after removing the others, UBound " & UBound(devices)

' The objects are a snapshot: removing the last key leaves the listed device as it was.
RemoveKey printerKey
If UBound(devices) = 0 Then Check devices(0).SerialNumber = "CalvixScript01", "a listed device keeps its facts"
Check UBound(DeviceList(util)) = -1, "no fixture device left"

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
