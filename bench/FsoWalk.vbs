' The recursive walk a support script would write with Scripting.FileSystemObject: every file
' under the folder, with its full path, collected in a list. Prints "<seconds> <files>".
Option Explicit
Dim fso, root, count, started, paths
Set fso = CreateObject("Scripting.FileSystemObject")
root = WScript.Arguments(0)
Set paths = CreateObject("Scripting.Dictionary")

Sub Walk(folder)
  Dim file, subFolder
  For Each file In folder.Files
    paths.Add paths.Count, file.Path
  Next
  For Each subFolder In folder.SubFolders
    Walk subFolder
  Next
End Sub

started = Timer
Walk fso.GetFolder(root)
WScript.Echo CStr(Round(Timer - started, 3)) & " " & paths.Count
