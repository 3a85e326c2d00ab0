' The device inventory as VBScript under cscript receives it: the array, its device objects and
' their string facts, for a fixture device written under this machine's printer class key and
' removed again. Which devices are listed with which facts is DeviceInventoryTest's.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 8"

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

Dim shell
Set shell = CreateObject("WScript.Shell")

' The script host writes the values; reg.exe removes the key.
Sub WriteMakerDevice(key, friendlyName)
  shell.RegWrite "HKLM\" & key & "\ProviderName", "Orvane", "REG_SZ"
  shell.RegWrite "HKLM\" & key & "\FriendlyName", friendlyName, "REG_SZ"
End Sub

Sub RemoveKey(key)
  Check shell.Run("reg delete ""HKLM\" & key & """ /f", 0, True) = 0, "reg delete " & key
End Sub

Function DeviceList(util)
  Dim devices
  devices = util.GetDevices()
  Check IsArray(devices), "GetDevices returns an array, got " & TypeName(devices)
  DeviceList = devices
End Function

Dim util, devices
Set util = CreateObject("Vandrel.OrvDeviceUtil")

' Nothing of the maker's installed yet: an array without elements.
devices = DeviceList(util)
Check UBound(devices) = -1, "no maker devices gives an empty array, UBound " & UBound(devices)

Dim printerKey
printerKey = ClassRoot & PrinterClass & "\CalvixScript01"
WriteMakerDevice printerKey, "Orvane PhotoJet 3000"

' The elements are objects the script calls, and their facts are strings.
devices = DeviceList(util)
Check UBound(devices) = 0, "one maker device listed, UBound " & UBound(devices)
If UBound(devices) = 0 Then
  Check TypeName(devices(0).DeviceNameFriendly) = "String", "facts are strings"
  Check devices(0).SerialNumber = "CalvixScript01", "SerialNumber " & devices(0).SerialNumber
End If

' The objects are a snapshot: removing the key leaves the listed device as it was.
RemoveKey printerKey
If UBound(devices) = 0 Then Check devices(0).SerialNumber = "CalvixScript01", "a listed device keeps its facts"

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
