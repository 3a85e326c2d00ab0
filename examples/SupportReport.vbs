' Calvix support report: what this machine tells a support engineer.
' Run with: cscript //nologo SupportReport.vbs
Option Explicit

Const Width = 28

Sub Heading(title)
  WScript.Echo ""
  WScript.Echo title
  WScript.Echo String(Len(title), "=")
End Sub

Sub Row(label, value)
  Dim text
  text = CStr(value)
  If Len(text) = 0 Then text = "not available"
  WScript.Echo "  " & label & String(Width - Len(label), " ") & text
End Sub

' Reads one fact; a failure is shown with its number and description instead of stopping the report.
Function Fact(obj, member)
  On Error Resume Next
  Fact = Eval_(obj, member)
  If Err.Number <> 0 Then Fact = "error " & Hex(Err.Number) & ": " & Err.Description
  On Error GoTo 0
End Function

Function Eval_(obj, member)
  Select Case member
    Case "MainDrivePath": Eval_ = obj.MainDrivePath
    Case "MainDriveTotalSize": Eval_ = FormatBytes(obj.MainDriveTotalSize)
    Case "MainDriveFreeSpace": Eval_ = FormatBytes(obj.MainDriveFreeSpace)
    Case "MainDriveAvailSpace": Eval_ = FormatBytes(obj.MainDriveAvailSpace)
  End Select
End Function

Function FormatBytes(n)
  FormatBytes = FormatNumber(n / 1073741824, 2) & " GiB (" & FormatNumber(n, 0) & " bytes)"
End Function

Function Create(progId)
  On Error Resume Next
  Set Create = CreateObject(progId)
  If Err.Number <> 0 Then
    WScript.Echo "  " & progId & ": error " & Hex(Err.Number) & ": " & Err.Description
    Set Create = Nothing
  End If
  On Error GoTo 0
End Function

WScript.Echo "Calvix support report"

Heading "System drive"
Dim drive
Set drive = Create("Vandrel.OrvLogicalDriveInfo")
If Not drive Is Nothing Then
  Row "Root", Fact(drive, "MainDrivePath")
  Row "Total size", Fact(drive, "MainDriveTotalSize")
  Row "Free space", Fact(drive, "MainDriveFreeSpace")
  Row "Available to this user", Fact(drive, "MainDriveAvailSpace")
End If

WScript.Echo ""
WScript.Echo "End of report"
