' The system drive object as VBScript under cscript receives it: the sizes' variant type and
' the error numbers the engine gives. What the drive reports is LogicalDriveInfoTest's.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 7"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim drive
Set drive = CreateObject("Vandrel.OrvLogicalDriveInfo")

' Sizes beyond 32 bits reach the engine as Doubles.
Check TypeName(drive.MainDriveTotalSize) = "Double", "MainDriveTotalSize is a Double"
Check TypeName(drive.MainDriveFreeSpace) = "Double", "MainDriveFreeSpace is a Double"
Check TypeName(drive.MainDriveAvailSpace) = "Double", "MainDriveAvailSpace is a Double"

' A class that callers cannot create, as the script host reports it.
Dim device
On Error Resume Next
Set device = CreateObject("Vandrel.OrvDevice")
Check Err.Number = 429, "OrvDevice cannot be created: Err.Number " & Err.Number
Check Len(Err.Description) > 0, "the failure has a description"
Err.Clear
' A property the object does not have.
Dim missing
missing = drive.NoSuchProperty
Check Err.Number = 438, "unknown member gives 438, got " & Err.Number
Check InStr(Err.Source, "VBScript") > 0, "the runtime is the source of that error, got " & Err.Source
On Error GoTo 0

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
