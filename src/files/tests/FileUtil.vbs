' The file utility object as VBScript under cscript receives it: a search's array, and the
' error numbers the engine shows. What the members answer is FileUtilTest's.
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

Dim fso, util, temp, root, value
Set fso = CreateObject("Scripting.FileSystemObject")
Set util = CreateObject("Vandrel.OrvFileUtil")
temp = util.GetSpecialFolder("TEMP")

' A status that comes with an error record reaches Err.Number unchanged, with the record's texts.
On Error Resume Next
value = util.GetSpecialFolder("FOO")
Check Err.Number = &H80070057, "FOO fails with &H80070057, got " & Hex(Err.Number)
Check Err.Description = "Special Folder Id not Recognized", "FOO's description, got " & Err.Description
Check Err.Source = "Vandrel.OrvFileUtil.1", "FOO's source, got " & Err.Source
Err.Clear
On Error GoTo 0

' A small tree of the script's own
root = temp & "calvix-script-files"
If fso.FolderExists(root) Then fso.DeleteFolder root, True
fso.CreateFolder root
fso.CreateFolder root & "\sub"
Sub NewFile(path, text)
  Dim stream
  Set stream = fso.CreateTextFile(path, True)
  stream.Write text
  stream.Close
End Sub
NewFile root & "\a.txt", "hello" & vbCrLf
NewFile root & "\ReadMe.md", "x"
NewFile root & "\sub\b.txt", "y"

' Without a record: a system status reaches Err.Number unchanged, E_INVALIDARG becomes error 5.
On Error Resume Next
value = util.GetFileSize(root & "\missing.txt")
Check Err.Number = &H80070002, "GetFileSize of a missing file: &H80070002, got " & Hex(Err.Number)
Err.Clear
value = util.GetFileSize(root & "\a.txt" & Chr(0) & "x")
Check Err.Number = 5, "GetFileSize of a name holding a zero: error 5, got " & Err.Number
Err.Clear
On Error GoTo 0

' A search as a script reads it: an array of variants it can index, empty with UBound -1.
Dim found
' A bar joins single items: longer alternatives need their own parentheses.
found = util.FindFiles(root, "/\.((txt)|(md))$/i", True)
Check VarType(found) = vbArray + vbVariant, "FindFiles gives an array of variants, VarType " & VarType(found)
Check UBound(found) = 2, "three files found, got " & (UBound(found) + 1)
If UBound(found) = 2 Then
  Check found(0) = root & "\ReadMe.md" And found(1) = root & "\a.txt" And found(2) = root & "\sub\b.txt", _
        "sorted by byte value: " & found(0) & " " & found(1) & " " & found(2)
End If
found = util.FindFiles(root, "nothing matches this", True)
Check UBound(found) = -1, "no match is an empty array"
'' Eight groups read back make a backtracking matcher try every split of the run of "a": the call
' ends with its own status and record once the step budget is used up, and returns nothing.
On Error Resume Next
Dim eightWaySplit
eightWaySplit = "{a*}{a*}{a*}{a*}{a*}{a*}{a*}{a*}\0\1\2\3\4\5\6\7X"
NewFile root & "\" & String(40, "a") & "bX", "x"
found = Empty
found = util.FindFiles(root, eightWaySplit, False)
Check Err.Number = &H8004000C, "an expression past the step budget fails with &H8004000C, got " & Hex(Err.Number)
Check Err.Description = "Regular Expression Too Complex", "its description, got " & Err.Description
Check Err.Source = "Vandrel.OrvFileUtil.1", "its source, got " & Err.Source
Check IsEmpty(found), "and gives no result"
Err.Clear
On Error GoTo 0
fso.DeleteFile root & "\" & String(40, "a") & "bX"

fso.DeleteFolder root, True
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
