' A script cannot unlock the extended members: under cscript every one of them is refused
' and changes nothing. The refusal comes with an error record, so VBScript shows the status
' itself (not its own error 70, "Permission denied"), the record's text and the class's ProgID.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 43"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Const E_ACCESSDENIED = &H80070005

' member is the name the description starts with, what the check's own name.
Sub ExpectRefused(member, source, what)
  Check Err.Number = E_ACCESSDENIED, what & " is refused with 0x80070005, got " & Hex(Err.Number) & " " & Err.Description
  Check Err.Description = member & " changes the machine and runs only under the trusted host (calvixhost.exe)", _
    what & ": description " & Err.Description
  Check Err.Source = source, what & ": source " & Err.Source
  Err.Clear
End Sub

Dim fso, shell, temp, textPath, iniPath, regBase, printer
Set fso = CreateObject("Scripting.FileSystemObject")
Set shell = CreateObject("WScript.Shell")
temp = fso.GetSpecialFolder(2).Path
textPath = temp & "\CalvixGateScript.txt"
iniPath = temp & "\CalvixGateScript.ini"
regBase = "HKCU\Software\Vandrel\CalvixGateScript\"
printer = "Calvix Gate Script Printer"
shell.RegWrite regBase & "Kept\", ""

Dim files, ini, reg, spooler, result
Set files = CreateObject("Vandrel.OrvFileUtil")
Set ini = CreateObject("Vandrel.OrvIniFileUtil")
Set reg = CreateObject("Vandrel.OrvRegUtil")
' Wine's VBScript CreateObject cannot give a site to a class that takes one (error 429).
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum")

On Error Resume Next
Const fileSource = "Vandrel.OrvFileUtil.1", iniSource = "Vandrel.OrvIniFileUtil.1"
Const regSource = "Vandrel.OrvRegUtil.1", spoolerSource = "Vandrel.OrvSpoolerEnum.1"
files.WriteTextFile textPath, "written" : ExpectRefused "WriteTextFile", fileSource, "WriteTextFile"
ini.WriteProfileString iniPath, "Section", "Key", "written"
ExpectRefused "WriteProfileString", iniSource, "WriteProfileString"
ini.WriteIniFromXml Nothing : ExpectRefused "WriteIniFromXml", iniSource, "WriteIniFromXml"
reg.WriteValue regBase & "Written", 1 : ExpectRefused "WriteValue", regSource, "WriteValue"
reg.CreateKey regBase & "Created\", "created" : ExpectRefused "CreateKey", regSource, "CreateKey"
reg.DeleteRegPath regBase & "Kept\" : ExpectRefused "DeleteRegPath", regSource, "DeleteRegPath"
spooler.SetDefaultPrinter printer : ExpectRefused "SetDefaultPrinter", spoolerSource, "SetDefaultPrinter"
spooler.RemovePrinter printer : ExpectRefused "RemovePrinter", spoolerSource, "RemovePrinter"
spooler.AddPrinter printer, "FILE:", "Calvix Gate Script Driver", "winprint"
ExpectRefused "AddPrinter", spoolerSource, "AddPrinter"
spooler.ClearPrintQueue printer : ExpectRefused "ClearPrintQueue", spoolerSource, "ClearPrintQueue"
' Called for a result, the host asks with the method and property-get flags together.
result = reg.DeleteRegPath(regBase & "Kept\")
ExpectRefused "DeleteRegPath", regSource, "DeleteRegPath called for a result"
result = files.WriteTextFile(textPath, "written")
ExpectRefused "WriteTextFile", fileSource, "WriteTextFile called for a result"

' Reading members pass the gate (one not built yet answers E_NOTIMPL, error 445).
result = reg.ReadValue(regBase & "Kept\")
Check Err.Number <> E_ACCESSDENIED, "ReadValue is not refused, got " & Hex(Err.Number)
Err.Clear

' The unlock interface is not reachable from a script.
result = reg.GetOneTimePad
Check Err.Number = 438, "the object has no GetOneTimePad, got " & Err.Number
Err.Clear
On Error GoTo 0

Check Not fso.FileExists(textPath), "no text file was written"
Check Not fso.FileExists(iniPath), "no INI file was written"
On Error Resume Next
result = shell.RegRead(regBase & "Written")
Check Err.Number <> 0, "no registry value was written"
Err.Clear
result = shell.RegRead(regBase & "Created\")
Check Err.Number <> 0, "no registry key was created"
Err.Clear
result = shell.RegRead(regBase & "Kept\")
Check Err.Number = 0, "the registry key was not deleted, got " & Err.Number
Err.Clear
shell.RegDelete regBase & "Kept\"
shell.RegDelete regBase
On Error GoTo 0

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
