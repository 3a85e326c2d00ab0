' The recursive walk a support script would write with Scripting.FileSystemObject: every file
' under the folder, its full path kept in a dictionary. Prints the number of files. The script
' host's clock counts whole seconds only, so the driver times the run from outside; with the
' argument "-" the script walks nothing, which gives the start-up time to subtract.
Option Explicit
Dim fso, paths
Set fso = CreateObject("Scripting.FileSystemObject")
Set paths = CreateObject("Scripting.Dictionary")

Sub Walk(folder)
  Dim file, subFolder
  For Each file In folder.Files
    paths.Add file.Path, 0
  Next
  For Each subFolder In folder.SubFolders
    Walk subFolder
  Next
End Sub

If WScript.Arguments(0) <> "-" Then Walk fso.GetFolder(WScript.Arguments(0))
WScript.Echo paths.Count
