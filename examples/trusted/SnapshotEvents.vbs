' An asynchronous spooler snapshot with its events. cscript cannot sink events (error 445), the
' trusted host can:
'   calvixhost.exe SnapshotEvents.vbs
' The events call the procedure named after the prefix given to WScript.CreateObject; they
' arrive while the script waits in WScript.Sleep. Every event arrives as oncomplete: a number
' is the progress so far, an object the finished snapshot.
Option Explicit
Dim finished
finished = False

Sub Spooler_oncomplete(value)
  If IsObject(value) Then
    WScript.Echo "  complete: " & value.Printers.Count & " printers, " & value.Ports.Count & " ports"
    finished = True
  Else
    WScript.Echo "  progress " & value & "%"
  End If
End Sub

Dim spooler, waited
On Error Resume Next
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum", "Spooler_")
If Err.Number = 0 Then spooler.GetSnapshotAsync
If Err.Number <> 0 Then
  WScript.Echo "No events: " & Err.Number & " (0x" & Hex(Err.Number) & "): " & Err.Description
  WScript.Echo "End of example"
  WScript.Quit 0
End If
On Error GoTo 0
waited = 0
Do While Not finished And waited < 10000
  WScript.Sleep 100
  waited = waited + 100
Loop
If finished Then WScript.Echo "The snapshot arrived after about " & waited & " ms." Else WScript.Echo "No snapshot within 10 s."
WScript.Echo "End of example"
