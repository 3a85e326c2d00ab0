' A script cannot unlock the extended members: under cscript every one of them is refused
' and changes nothing. VBScript shows E_ACCESSDENIED without an error record as its own
' error 70.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 31"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Sub ExpectRefused(what)
  Check Err.Number = 70, what & " is refused with error 70, got " & Err.Number & " " & Err.Description
  Check Err.Description = "Permission denied", what & ": description " & Err.Description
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
files.WriteTextFile textPath, "written" : ExpectRefused "WriteTextFile"
ini.WriteProfileString iniPath, "Section", "Key", "written" : ExpectRefused "WriteProfileString"
ini.WriteIniFromXml Nothing : ExpectRefused "WriteIniFromXml"
reg.WriteValue regBase & "Written", 1 : ExpectRefused "WriteValue"
reg.CreateKey regBase & "Created\", "created" : ExpectRefused "CreateKey"
reg.DeleteRegPath regBase & "Kept\" : ExpectRefused "DeleteRegPath"
spooler.SetDefaultPrinter printer : ExpectRefused "SetDefaultPrinter"
spooler.RemovePrinter printer : ExpectRefused "RemovePrinter"
spooler.AddPrinter printer, "FILE:", "Calvix Gate Script Driver", "winprint" : ExpectRefused "AddPrinter"
spooler.ClearPrintQueue printer : ExpectRefused "ClearPrintQueue"
' Called for a result, the host asks with the method and property-get flags together.
result = reg.DeleteRegPath(regBase & "Kept\") : ExpectRefused "DeleteRegPath called for a result"
result = files.WriteTextFile(textPath, "written") : ExpectRefused "WriteTextFile called for a result"

' Reading members pass the gate (one not built yet answers E_NOTIMPL, error 445).
result = reg.ReadValue(regBase & "Kept\")
Check Err.Number <> 70, "ReadValue is not refused, got " & Err.Number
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
