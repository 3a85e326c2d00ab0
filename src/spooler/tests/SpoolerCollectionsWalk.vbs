' For Each over every collection of a spooler snapshot of the private prefix, as VBScript
' under cscript walks it: the engine asks each collection for its enumerator, and the walk
' must give Item(1) to Item(Count) in that order. The test printers come from AddTestPrinters;
' Wine's spooler lists no jobs, so the jobs walk is an empty one.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 35"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Function SameEntry(a, b)
  SameEntry = False
  If IsObject(a) And IsObject(b) Then
    SameEntry = a Is b
  ElseIf Not IsObject(a) And Not IsObject(b) Then
    SameEntry = (a = b)
  End If
End Function

' Counts the entries For Each hands out and compares each with Item at its place. No error
' handler here, so a collection the engine cannot walk raises in the caller. (The entries are
' not gathered into an array: Wine's VBScript crashes on a ReDim of a local dynamic array.)
Sub Walk(collection, walked, inOrder)
  Dim entry
  walked = 0
  inOrder = True
  For Each entry In collection
    walked = walked + 1
    If inOrder Then
      If walked > collection.Count Then
        inOrder = False
      Else
        inOrder = SameEntry(entry, collection.Item(walked))
      End If
    End If
  Next
End Sub

' Three checks per collection.
Sub CheckWalk(name, collection)
  Dim walked, inOrder, walkError
  walked = 0
  inOrder = False
  On Error Resume Next
  Walk collection, walked, inOrder
  walkError = Err.Number
  Err.Clear
  On Error GoTo 0
  Check walkError = 0, name & ": For Each walks it, got error " & walkError
  Check walked = collection.Count, name & ": walked " & walked & " entries of its " & collection.Count
  Check walkError = 0 And inOrder, name & ": the walk gives Item(1) to Item(Count) in order"
End Sub

Dim spooler, snapshot
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum")
Set snapshot = spooler.GetSnapshot()

CheckWalk "Printers", snapshot.Printers
CheckWalk "Jobs", snapshot.Jobs
CheckWalk "Drivers", snapshot.Drivers
CheckWalk "Monitors", snapshot.Monitors
CheckWalk "Ports", snapshot.Ports
CheckWalk "PrintProcessors", snapshot.PrintProcessors

' Walks that show something: the prefix's printers, port monitor, ports and processors.
Check snapshot.Printers.Count >= 3, "the test printers are listed, got " & snapshot.Printers.Count
Check snapshot.Monitors.Count >= 1, "a port monitor is listed, got " & snapshot.Monitors.Count
Check snapshot.Ports.Count >= 1, "ports are listed, got " & snapshot.Ports.Count
Check snapshot.PrintProcessors.Count >= 1, "print processors are listed, got " & snapshot.PrintProcessors.Count

' Collections made by a filter, and one made through its ProgID, walk the same way.
Dim lptMonitor
lptMonitor = snapshot.Ports.Find("LPT1:").MonitorName
CheckWalk "Ports for " & lptMonitor, snapshot.Ports.FindForMonitor((lptMonitor))
CheckWalk "Drivers for " & lptMonitor, snapshot.Drivers.FindForMonitor((lptMonitor))
CheckWalk "Jobs of Calvix Test Laser", snapshot.Jobs.FindForPrinter("Calvix Test Laser")
CheckWalk "a new OrvPrintersCollection", WScript.CreateObject("Vandrel.OrvPrintersCollection")

' Two walks at once, each with its own enumerator: every printer pairs with every printer.
Sub CountPairs(collection, pairs)
  Dim outer, inner
  For Each outer In collection
    For Each inner In collection
      pairs = pairs + 1
    Next
  Next
End Sub

Dim pairs, printerCount
pairs = 0
printerCount = snapshot.Printers.Count
On Error Resume Next
CountPairs snapshot.Printers, pairs
Check Err.Number = 0 And pairs = printerCount ^ 2, "nested walks give Count squared pairs, got " & pairs & _
  " (error " & Err.Number & ")"
Err.Clear
On Error GoTo 0

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
