' Writes a text file through Calvix and reads it back. WriteTextFile is an extended member: run
' this with the trusted host, which unlocks the process first:
'   calvixhost.exe TextFile.vbs
' (cscript refuses it with &H80070005, "WriteTextFile changes the machine and runs only under
' the trusted host (calvixhost.exe)").
Option Explicit
On Error Resume Next

' Shows how the statement before it ended: done, or its failure with number and description.
Sub Report(what)
  If Err.Number <> 0 Then
    WScript.Echo "  " & what & ": FAILED " & Err.Number & " (0x" & Hex(Err.Number) & "): " & Err.Description
  Else
    WScript.Echo "  " & what & ": done"
  End If
  Err.Clear
End Sub

Dim files, path, text
Set files = WScript.CreateObject("Vandrel.OrvFileUtil") : Report "create Vandrel.OrvFileUtil"
path = files.GetSpecialFolder("TEMP") & "CalvixExample.txt" : Report "temporary folder"
WScript.Echo "File: " & path
files.WriteTextFile path, "Written by Calvix" & vbCrLf & "second line" & vbCrLf : Report "WriteTextFile"
text = files.ReadTextFile(path) : Report "ReadTextFile"
WScript.Echo "It holds " & Len(text) & " characters; exists: " & files.FileExist(path)
WScript.Echo "End of example"
