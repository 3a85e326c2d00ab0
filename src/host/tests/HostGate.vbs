' Under calvixhost the process is unlocked: the extended members that cscript refuses with
' &H80070005 run and answer with their own status, and change what they were asked to change.
' What a member answered and what it changed are checked apart, each whatever the other was:
' a member that fails without refusing, or succeeds without doing anything, is caught.
' WriteIniFromXml needs an XML document (examples/trusted/IniFile.vbs runs it under the host);
' AddPrinter would add a printer to the prefix that every test shares.
' Not called here: WriteIniFromXml, AddPrinter
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 15"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

' The member got past the gate (it may have failed on its own).
Sub NotRefused(what)
  Check Err.Number <> &H80070005, what & " is not refused, got " & Hex(Err.Number) & " " & Err.Description
  Err.Clear
End Sub

' The member got past the gate and succeeded.
Sub Succeeded(what)
  Check Err.Number = 0, what & " succeeds, got " & Err.Number & " " & Err.Description
  Err.Clear
End Sub

' The reads below never raise, so that a check on a missing entry runs and fails rather than
' being skipped by On Error Resume Next.
Const Missing = "(missing)"

Function RegistryText(path)
  On Error Resume Next
  RegistryText = Missing
  RegistryText = CStr(shell.RegRead(path))
End Function

Function IniText(path, section, entry)
  On Error Resume Next
  IniText = Missing
  IniText = ini.GetProfileString(path, section, entry)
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
Succeeded "WriteProfileString"
Check IniText(iniPath, "Host", "Key") = "written by calvixhost", "the INI entry was written"
' Called for a result, with the method and property-get flags together.
result = files.WriteTextFile(textPath, "written by calvixhost")
Succeeded "WriteTextFile"
Check fso.FileExists(textPath), "the text file was written"
reg.WriteValue regBase & "Written", 1
Succeeded "WriteValue"
Check RegistryText(regBase & "Written") = "1", "the registry value was written"
reg.CreateKey regBase & "Created\", "created"
Succeeded "CreateKey"
Check RegistryText(regBase & "Created\") = "created", "the registry key was created"
Check RegistryText(regBase & "Kept\") <> Missing, "the key to delete is there"
reg.DeleteRegPath regBase & "Kept\"
Succeeded "DeleteRegPath"
Check RegistryText(regBase & "Kept\") = Missing, "the registry key was deleted"
' A printer that does not exist: whatever the spooler answers, nothing changes.
spooler.SetDefaultPrinter printer : NotRefused "SetDefaultPrinter"
spooler.RemovePrinter printer : NotRefused "RemovePrinter"
spooler.ClearPrintQueue printer : NotRefused "ClearPrintQueue"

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
