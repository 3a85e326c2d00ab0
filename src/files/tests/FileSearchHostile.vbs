' One expression of each family that drives a backtracking matcher to its worst case, given to
' FindFiles over a folder that holds a name as long as a file name can be (255 bytes) and a short
' name that matches. Without back-references the call gives its answer, the short name alone;
' with them it gives that answer or fails with the step budget's status and returns nothing.
' The runner's timeout bounds the whole script: a search that does not end fails it.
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

Function Repeat(piece, times)
  Repeat = Replace(String(times, "#"), "#", piece)
End Function

Const kLongestName = 255
Const kBudgetStatus = &H8004000C

Dim fso, shell, util, root, index
Set fso = CreateObject("Scripting.FileSystemObject")
Set shell = CreateObject("WScript.Shell")
Set util = CreateObject("Vandrel.OrvFileUtil")

' Wine's FileSystemObject deletes a file only by a path shorter than 260 characters: each
' folder's files go by their bare names from inside the folder.
Sub RemoveTree(path)
  Dim child, before
  For Each child In fso.GetFolder(path).SubFolders
    RemoveTree child.Path
  Next
  If fso.GetFolder(path).Files.Count > 0 Then
    before = shell.CurrentDirectory
    shell.CurrentDirectory = path
    fso.DeleteFile "*", True
    shell.CurrentDirectory = before
  End If
  fso.DeleteFolder path, True
End Sub

root = util.GetSpecialFolder("TEMP") & "calvix-script-hostile"
If fso.FolderExists(root) Then RemoveTree root
fso.CreateFolder root
index = 0

Sub NewFile(path)
  Dim stream
  Set stream = fso.CreateTextFile(path, True)
  stream.Write "x"
  stream.Close
End Sub

' The hostile name is the run of "fill" that leaves room for "tail" within the longest name.
Sub RunCase(family, expression, fill, tail, matching, mayRunOut)
  Dim folder, hostile, found
  index = index + 1
  folder = root & "\" & index
  hostile = String(kLongestName - Len(tail), fill) & tail
  fso.CreateFolder folder
  NewFile folder & "\" & hostile
  NewFile folder & "\" & matching
  Check fso.FileExists(folder & "\" & hostile), family & ": the " & Len(hostile) & "-byte name was made"

  On Error Resume Next
  found = Empty
  found = util.FindFiles(folder, expression, False)
  If Err.Number = kBudgetStatus And mayRunOut Then
    Check IsEmpty(found), family & ": past the budget, no result"
  ElseIf Err.Number <> 0 Then
    Check False, family & ": failed with " & Hex(Err.Number) & " " & Err.Description
  ElseIf UBound(found) <> 0 Then
    Check False, family & ": " & (UBound(found) + 1) & " names found, not the matching one alone"
  Else
    Check found(0) = folder & "\" & matching, family & ": found " & found(0)
  End If
  Err.Clear
  On Error GoTo 0
End Sub

' Classes stand where a literal would do, so that no search for a required byte settles a case
' before matching starts.
RunCase "nested quantifiers", String(34, "(") & "a+" & Repeat(")+", 34) & "[b]", "a", "", "ab", False
RunCase "many optional items", Repeat("z?", 2000) & "(a+)+[b]", "a", "", "ab", False
RunCase "adjacent unbounded runs", ".*.*.*[=].*[X]", "x", "", "x=X", False
RunCase "overlapping alternatives", "^((a)|(aa)|(aaa))+[b]", "a", "", "aab", False
RunCase "empty-width loops", "(((()|a)+)|a)+[b]", "a", "", "ab", False
RunCase "back-references after ambiguous groups", "^(a+)+{x}?\0b", "a", "cb", "aab", True

RemoveTree root
Check Not fso.FolderExists(root), "the scratch folder was removed"
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
