' Run by calvixhost, which unlocks its process: the administration members as VBScript calls
' them, with the engine's own argument kinds. What each member does to the spooler is
' SpoolerAdminTest's. "Calvix Test Spare" comes from the spooler fixture on every run.
Option Explicit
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

Dim spooler
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum")

Function PrinterListed(name)
  PrinterListed = (spooler.GetSnapshot().Printers.Find(name).PrinterName = name)
End Function

' Runs one call with the argument's value (a variable would go by reference); the status it
' ended with, 0 for success.
Function StatusOf(member, argument)
  On Error Resume Next
  Err.Clear
  Select Case member
    Case "SetDefaultPrinter": spooler.SetDefaultPrinter (argument)
    Case "RemovePrinter": spooler.RemovePrinter (argument)
    Case "ClearPrintQueue": spooler.ClearPrintQueue (argument)
  End Select
  StatusOf = Err.Number
  Err.Clear
End Function

Const kSpare = "Calvix Test Spare"
Check PrinterListed(kSpare), "the spare printer is there"

' A call's result goes by value: the member receives the printer object itself.
Dim status
On Error Resume Next
spooler.RemovePrinter spooler.GetSnapshot().Printers.Find(kSpare)
status = Err.Number
On Error GoTo 0
Check status = 0, "RemovePrinter of a snapshot's printer object succeeds, got " & status
Check Not PrinterListed(kSpare), "a new snapshot lacks the removed printer"

' A script's number literal is a 16-bit integer: E_INVALIDARG (VBScript's 5), E_FAIL
' (&H80004005, passed on unchanged) or success, by member.
Check StatusOf("SetDefaultPrinter", 42) = 5, "SetDefaultPrinter of a number: E_INVALIDARG"
Check StatusOf("RemovePrinter", 42) = &H80004005, "RemovePrinter of a number: E_FAIL"
Check StatusOf("ClearPrintQueue", 42) = 0, "ClearPrintQueue of a number: S_OK"
' A variable arrives by reference, and by-reference arguments are refused.
Dim byReference
byReference = "Calvix Test File"
On Error Resume Next
spooler.SetDefaultPrinter byReference
status = Err.Number
On Error GoTo 0
Check status = 5, "SetDefaultPrinter of a variable: E_INVALIDARG, got " & status

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
