' The file utility object as a support script uses it: special folders, file facts and a search.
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

Dim fso, shell, util, temp, root
Set fso = CreateObject("Scripting.FileSystemObject")
Set shell = CreateObject("WScript.Shell")
Set util = CreateObject("Vandrel.OrvFileUtil")

' Special folders
Dim windows, name
windows = fso.GetSpecialFolder(0).Path
For Each name In Array("windows", "Windows", "WINDOWS")
  Check StrComp(util.GetSpecialFolder(name), windows, vbTextCompare) = 0, name & " gives " & windows
Next
Check Right(util.GetSpecialFolder("WINDOWS"), 1) <> "\", "WINDOWS has no trailing backslash"
temp = util.GetSpecialFolder("TEMP")
Check Right(temp, 1) = "\", "TEMP ends in a backslash, got " & temp
Check StrComp(util.GetSpecialFolder("System"), fso.GetSpecialFolder(1).Path, vbTextCompare) = 0, "SYSTEM"
Check util.GetSpecialFolder("desktop") <> "", "DESKTOP gives the desktop folder"

Dim value
On Error Resume Next
value = util.GetSpecialFolder("FOO")
Check Err.Number = &H80070057, "FOO fails with &H80070057, got " & Hex(Err.Number)
Check Err.Description = "Special Folder Id not Recognized", "FOO's description, got " & Err.Description
Check Err.Source = "Vandrel.OrvFileUtil.1", "FOO's source, got " & Err.Source
Err.Clear
value = util.GetSpecialFolder("INTERNET")
Check Err.Number <> 0, "INTERNET is a virtual folder without a path"
Check Err.Description <> "", "the shell's failure comes with a description"
Err.Clear
On Error GoTo 0

' File facts on a small tree of the script's own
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

Check util.FileExist(root & "\a.txt") = True, "FileExist of a file"
Check util.FileExist(root & "\missing.txt") = False, "FileExist of a missing file"
Check util.GetFileSize(root & "\a.txt") = 7, "GetFileSize gives 7"
Check util.ReadTextFile(root & "\a.txt") = "hello" & vbCrLf, "ReadTextFile gives the text"
Check util.GetFileAttributes(root & "\sub") = "directory ", "a directory's attributes"
Check Len(util.GetFileDate(root & "\a.txt")) = 10, "GetFileDate gives YYYY-MM-DD"
Check util.GetFileSigner(root & "\a.txt") = "File Not Signed", "a text file is not signed"
On Error Resume Next
value = util.GetFileSize(root & "\missing.txt")
Check Err.Number = &H80070002, "GetFileSize of a missing file: &H80070002, got " & Hex(Err.Number)
Err.Clear
On Error GoTo 0

' A search as a script reads it: a sorted array of full paths
Dim found
' A bar joins single items: longer alternatives need their own parentheses.
found = util.FindFiles(root, "/\.((txt)|(md))$/i", True)
Check UBound(found) = 2, "three files found, got " & (UBound(found) + 1)
If UBound(found) = 2 Then
  Check found(0) = root & "\ReadMe.md" And found(1) = root & "\a.txt" And found(2) = root & "\sub\b.txt", _
        "sorted by byte value: " & found(0) & " " & found(1) & " " & found(2)
End If
found = util.FindFiles(root, "txt", False)
Check UBound(found) = 0, "without recursion only the root is read"
found = util.FindFiles(root, "nothing matches this", True)
Check UBound(found) = -1, "no match is an empty array"
On Error Resume Next
found = util.FindFiles(root, "/abc", True)
Check Err.Number = &H80070057, "a malformed wrapper fails with &H80070057, got " & Hex(Err.Number)
Check Err.Description = "Invalid Regular Expression", "its description, got " & Err.Description
Err.Clear
' Eight groups read back make a backtracking matcher try every split of the run of "a": the call
' ends with its own status and record once the step budget is used up, and returns nothing.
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
fso.DeleteFile root & "\" & String(40, "a") & "bX"
found = util.FindFiles(root & "\missing", "txt", True)
Check Err.Number = &H80070003, "a missing root fails with &H80070003, got " & Hex(Err.Number)
Err.Clear

' A name the system would read only up to a zero character, or not whole, is refused: with the
' search's record (the status unchanged), or by status alone (VBScript's error 5).
found = Empty
found = util.FindFiles(root & Chr(0) & "x", "", True)
Check Err.Number = &H80070057, "a root holding a zero fails with &H80070057, got " & Hex(Err.Number)
Check IsEmpty(found), "and gives no result"
Err.Clear
value = util.GetFileSize(root & "\a.txt" & Chr(0) & "x")
Check Err.Number = 5, "GetFileSize of a name holding a zero: error 5, got " & Err.Number
Err.Clear
value = util.GetFileVersion(String(32767, "B"))
Check Err.Number = 5, "GetFileVersion of 32,767 characters: error 5, got " & Err.Number
Err.Clear
Check util.FileExist(root & "\a.txt" & String(65536, "x")) = False, "a.txt and 65,536 more is not a.txt"
Check Err.Number = 5, "FileExist of 65,543 characters: error 5, got " & Err.Number
Err.Clear
On Error GoTo 0

' The extended member is refused under cscript, and the file stays as it was
On Error Resume Next
util.WriteTextFile root & "\a.txt", "abc"
Check Err.Number = 70, "WriteTextFile refused under cscript (Permission denied), got " & Err.Number
Err.Clear
On Error GoTo 0
Check util.ReadTextFile(root & "\a.txt") = "hello" & vbCrLf, "a refused write changes nothing"

fso.DeleteFolder root, True
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
