' What a script sees of a member's failure made from a system error, which the member gives no
' record of its own: the status itself (VBScript does not renumber a failure that comes with a
' record), the system's message text and the class's versioned ProgID.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 6"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim fso, files, reg, missing, result
Set fso = CreateObject("Scripting.FileSystemObject")
missing = fso.GetSpecialFolder(2).Path & "\CalvixDispatchErrorsMissing.txt"
If fso.FileExists(missing) Then fso.DeleteFile missing
Set files = CreateObject("Vandrel.OrvFileUtil")
Set reg = CreateObject("Vandrel.OrvRegUtil")

' Wine's text for error 2, and Windows' own.
Function SaysNotFound(text)
  SaysNotFound = (text = "File not found.") Or (text = "The system cannot find the file specified.")
End Function

On Error Resume Next
result = files.ReadTextFile(missing)
Check Err.Number = &H80070002, "ReadTextFile of a missing file fails with 0x80070002, got " & Hex(Err.Number)
Check SaysNotFound(Err.Description), "ReadTextFile: the system's text, got " & Err.Description
Check Err.Source = "Vandrel.OrvFileUtil.1", "ReadTextFile: source " & Err.Source
Err.Clear
result = reg.ReadValue("HKCU\Software\Vandrel\CalvixDispatchErrorsMissing\Value")
Check Err.Number = &H80070002, "ReadValue of a missing value fails with 0x80070002, got " & Hex(Err.Number)
Check SaysNotFound(Err.Description), "ReadValue: the system's text, got " & Err.Description
Check Err.Source = "Vandrel.OrvRegUtil.1", "ReadValue: source " & Err.Source
Err.Clear
On Error GoTo 0

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
