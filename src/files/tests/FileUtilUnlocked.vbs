' Under the trusted host the extended WriteTextFile runs: it overwrites a file from its start
' without truncating it, and creates a missing one.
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

Dim fso, util, folder, path, created
Set fso = CreateObject("Scripting.FileSystemObject")
Set util = CreateObject("Vandrel.OrvFileUtil")
folder = util.GetSpecialFolder("TEMP")
path = folder & "calvix-host-written.txt"
created = folder & "calvix-host-created.txt"
If fso.FileExists(created) Then fso.DeleteFile created

Dim stream
Set stream = fso.CreateTextFile(path, True)
stream.Write "xyzuvw"
stream.Close

util.WriteTextFile path, "abc"
Check util.ReadTextFile(path) = "abcuvw", "abc over xyzuvw leaves abcuvw, got " & util.ReadTextFile(path)
util.WriteTextFile path, ""
Check util.ReadTextFile(path) = "abcuvw", "the empty text leaves the file as it was"
util.WriteTextFile created, "line 1" & vbCrLf & "line 2"
Check util.ReadTextFile(created) = "line 1" & vbCrLf & "line 2", "a missing file is created with the text"

On Error Resume Next
util.WriteTextFile folder & "calvix-missing-folder\x.txt", "abc"
Check Err.Number = &H80070003, "a missing folder fails with &H80070003, got " & Hex(Err.Number)
Err.Clear
' Read up to the zero, this name would be target.ini.
Dim target
target = folder & "calvix-host-target.ini"
If fso.FileExists(target) Then fso.DeleteFile target
util.WriteTextFile target & Chr(0) & ".txt", "abc"
Check Err.Number = &H80070057, "a name holding a zero fails with &H80070057, got " & Hex(Err.Number)
Check Err.Source = "Vandrel.OrvFileUtil.1", "with the object's record, source " & Err.Source
Check Not fso.FileExists(target), "and the name cut at the zero is not written"
Err.Clear
util.WriteTextFile folder & String(32767, "B"), "abc"
Check Err.Number = &H80070057, "a path of 32,767 characters fails with &H80070057, got " & Hex(Err.Number)
Err.Clear
On Error GoTo 0

fso.DeleteFile path
fso.DeleteFile created
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
