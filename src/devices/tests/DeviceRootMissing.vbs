' The device inventory on a machine where no device-class root opens (run by
' run-without-device-roots.sh in a throwaway prefix): the error record as a script sees it,
' then the Windows 95 family of class keys once its root exists.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 13"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Const E_FAIL = &H80004005
Const Win95Root = "SYSTEM\CurrentControlSet\Services\Class\"

Dim util, devices, shell
Set util = CreateObject("Vandrel.OrvDeviceUtil")
Set shell = CreateObject("WScript.Shell")

On Error Resume Next
devices = util.GetDevices()
Check Err.Number = E_FAIL, "Err.Number is E_FAIL, got " & Hex(Err.Number)
Check Err.Description = "Unable to read root device registry location", "Err.Description: " & Err.Description
Check Err.Source = "Vandrel.OrvDeviceUtil.1", "Err.Source: " & Err.Source
On Error GoTo 0
Check IsEmpty(devices), "no result on failure, got " & TypeName(devices)

Sub WriteMakerDevice(key, friendlyName)
  Dim path
  path = "HKLM\" & key & "\"
  shell.RegWrite path & "ProviderName", "Orvane", "REG_SZ"
  shell.RegWrite path & "FriendlyName", friendlyName, "REG_SZ"
  shell.RegWrite path & "EnumPropPages32", "orvpages.dll,OrvPropPages", "REG_SZ"
End Sub

' The Windows 95 family lists 1394, Imaging and Printer in that order; only printers have serials.
WriteMakerDevice Win95Root & "Printer\CalvixScript01", "Orvane printer"
WriteMakerDevice Win95Root & "Imaging\CalvixScript02", "Orvane camera"
devices = util.GetDevices()
Check IsArray(devices), "GetDevices returns an array once a root exists"
If IsArray(devices) Then
  Check UBound(devices) = 1, "two devices, UBound " & UBound(devices)
  If UBound(devices) = 1 Then
    Check devices(0).DeviceNameFriendly = "Orvane camera", "imaging first: " & devices(0).DeviceNameFriendly
    Check devices(0).ClassKey = Win95Root & "Imaging\CalvixScript02", "ClassKey " & devices(0).ClassKey
    Check devices(0).SerialNumber = "NULL", "imaging device has no serial: " & devices(0).SerialNumber
    Check devices(0).DriverVersion = "NULL", "missing DriverVersion: " & devices(0).DriverVersion
    Check devices(1).ClassKey = Win95Root & "Printer\CalvixScript01", "ClassKey " & devices(1).ClassKey
    Check devices(1).SerialNumber = "CalvixScript01", "printer serial: " & devices(1).SerialNumber
    Check devices(1).DriverFileName = "orvpages.dll", "DriverFileName " & devices(1).DriverFileName
  End If
End If

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
