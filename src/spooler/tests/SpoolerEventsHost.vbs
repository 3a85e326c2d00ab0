' Run by calvixhost: the events of OrvSpoolerEnum reach the script's own procedures, named
' by the prefix given to WScript.CreateObject. Every event comes as oncomplete: a number is
' progress, an object the finished snapshot.
Option Explicit
Dim passed, failed
passed = 0
failed = 0
WScript.Echo "plan: 5"

Sub Check(ok, label)
  If ok Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAILED: " & label
  End If
End Sub

Dim progress, snapshots, printerCount
progress = ""
snapshots = 0
printerCount = -1

Sub Spooler_oncomplete(value)
  If IsObject(value) Then
    snapshots = snapshots + 1
    printerCount = value.Printers.Count
  Else
    progress = progress & value & " "
  End If
End Sub

Sub Spooler_onprogress(value)
  Check False, "onprogress is never raised"
End Sub

Const kAllProgress = "0 15 29 44 58 72 86 100 "
Dim spooler
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum", "Spooler_")
spooler.GetSnapshotAsync
Do While snapshots = 0
  WScript.Sleep 20
Loop
Check progress = kAllProgress, "asynchronous progress: " & progress
Check snapshots = 1, "one snapshot, got " & snapshots
Check printerCount >= 3, "the snapshot lists the test printers, got " & printerCount

' The synchronous snapshot raises its progress inside the call, and no object.
progress = ""
Dim snapshot
Set snapshot = spooler.GetSnapshot()
Check progress = kAllProgress, "synchronous progress: " & progress
Check snapshots = 1, "no snapshot event from GetSnapshot, got " & snapshots

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
