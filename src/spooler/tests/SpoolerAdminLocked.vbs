' Under a plain script host the process is never unlocked: the four administration members
' of OrvSpoolerEnum, called with the engine's own flags and arguments on printers that exist,
' are refused (E_ACCESSDENIED, with a record: VBScript keeps the status) and the spooler stays
' as it was.
Option Explicit
Const E_ACCESSDENIED = &H80070005
Dim passed, failed
passed = 0
failed = 0
WScript.Echo "plan: 7"

Sub Check(ok, label)
  If ok Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAILED: " & label
  End If
End Sub

Function PrinterListed(name)
  Dim snapshot
  Set snapshot = WScript.CreateObject("Vandrel.OrvSpoolerEnum").GetSnapshot()
  PrinterListed = (snapshot.Printers.Find(name).PrinterName = name)
End Function

Function DefaultName()
  DefaultName = WScript.CreateObject("Vandrel.OrvSpoolerEnum").GetSnapshot().GetDefaultPrinter().PrinterName
End Function

Dim spooler, before, number
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum")
before = DefaultName()

On Error Resume Next
Err.Clear
spooler.AddPrinter "Calvix Locked Test", "FILE:", "Calvix Test PostScript", "winprint"
number = Err.Number
Check number = E_ACCESSDENIED, "AddPrinter refused, got " & Hex(number)
Err.Clear
spooler.SetDefaultPrinter "Calvix Test Serial"
number = Err.Number
Check number = E_ACCESSDENIED, "SetDefaultPrinter refused, got " & Hex(number)
Err.Clear
spooler.ClearPrintQueue "Calvix Test File"
number = Err.Number
Check number = E_ACCESSDENIED, "ClearPrintQueue refused, got " & Hex(number)
Err.Clear
spooler.RemovePrinter "Calvix Test File"
number = Err.Number
Check number = E_ACCESSDENIED, "RemovePrinter refused, got " & Hex(number)
Err.Clear
On Error GoTo 0

Check Not PrinterListed("Calvix Locked Test"), "no printer added"
Check PrinterListed("Calvix Test File"), "no printer removed"
Check DefaultName() = before, "default printer unchanged"

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
