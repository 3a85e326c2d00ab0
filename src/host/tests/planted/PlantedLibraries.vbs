' Run by a copy of calvixhost.exe in a folder that also holds stand-ins named like system
' libraries: the members that load those libraries work with the system's copies.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 4"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim files, signer, snapshot, printers
Set files = WScript.CreateObject("Vandrel.OrvFileUtil")
On Error Resume Next
signer = files.GetFileSigner(WScript.FullName)
Check Err.Number = 0, "GetFileSigner failed: " & Hex(Err.Number)
Err.Clear
Check signer = "File Not Signed", "the host copy's signer: " & signer

Set snapshot = WScript.CreateObject("Vandrel.OrvSpoolerEnum").GetSnapshot()
Check Err.Number = 0, "GetSnapshot failed: " & Hex(Err.Number)
Err.Clear
printers = snapshot.Printers.Count
Check Err.Number = 0, "the snapshot's printers cannot be counted: " & Hex(Err.Number)
Err.Clear
On Error GoTo 0

WScript.Echo passed & " passed, " & failed & " failed"
