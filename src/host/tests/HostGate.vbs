' Under calvixhost the process is unlocked: the extended members that cscript refuses with
' error 70 run and answer with their own status. A member that is not built yet answers
' E_NOTIMPL (error 445); one that is built changes what it was asked to change.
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

' The member got past the gate; status is what it answered.
Function Ran(what)
  Check Err.Number <> 70, what & " is not refused, got " & Err.Number & " " & Err.Description
  Ran = (Err.Number = 0)
  Err.Clear
End Function

Dim fso, shell, temp, textPath, iniPath, regBase, printer, result
Set fso = CreateObject("Scripting.FileSystemObject")
Set shell = CreateObject("WScript.Shell")
temp = fso.GetSpecialFolder(2).Path
textPath = temp & "\CalvixHostScript.txt"
iniPath = temp & "\CalvixHostScript.ini"
regBase = "HKCU\Software\Vandrel\CalvixHostScript\"
printer = "Calvix Host Script Printer (absent)"
If fso.FileExists(textPath) Then fso.DeleteFile textPath
If fso.FileExists(iniPath) Then fso.DeleteFile iniPath
shell.RegWrite regBase & "Kept\", ""

Dim files, ini, reg, spooler
Set files = WScript.CreateObject("Vandrel.OrvFileUtil")
Set ini = WScript.CreateObject("Vandrel.OrvIniFileUtil")
Set reg = WScript.CreateObject("Vandrel.OrvRegUtil")
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum")

On Error Resume Next
ini.WriteProfileString iniPath, "Host", "Key", "written by calvixhost"
If Ran("WriteProfileString") Then
  Check ini.GetProfileString(iniPath, "Host", "Key") = "written by calvixhost", "the INI entry was written"
End If
' Called for a result, with the method and property-get flags together.
result = files.WriteTextFile(textPath, "written by calvixhost")
If Ran("WriteTextFile") Then Check fso.FileExists(textPath), "the text file was written"
reg.WriteValue regBase & "Written", 1
If Ran("WriteValue") Then Check shell.RegRead(regBase & "Written") = 1, "the registry value was written"
reg.CreateKey regBase & "Created\", "created"
If Ran("CreateKey") Then Check shell.RegRead(regBase & "Created\") = "created", "the registry key was created"
reg.DeleteRegPath regBase & "Kept\"
If Ran("DeleteRegPath") Then
  result = shell.RegRead(regBase & "Kept\")
  Check Err.Number <> 0, "the registry key was deleted"
  Err.Clear
End If
' A printer that does not exist: whatever the spooler answers, nothing changes.
spooler.SetDefaultPrinter printer : Ran "SetDefaultPrinter"
spooler.RemovePrinter printer : Ran "RemovePrinter"
spooler.ClearPrintQueue printer : Ran "ClearPrintQueue"

' The unlock interface is still out of the script's reach.
result = reg.GetOneTimePad
Check Err.Number = 438, "the object has no GetOneTimePad, got " & Err.Number
Err.Clear

If fso.FileExists(textPath) Then fso.DeleteFile textPath
If fso.FileExists(iniPath) Then fso.DeleteFile iniPath
' (Wine's WScript.Shell has no RegDelete.)
shell.Run "reg.exe delete """ & Left(regBase, Len(regBase) - 1) & """ /f", 0, True
Err.Clear
On Error GoTo 0

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
