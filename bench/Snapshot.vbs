' Benchmark, not a test: a spooler snapshot as a support script takes it, beside WMI's printer
' classes through winmgmts:, with what each lets the script learn. Prints
' "calvix SECONDS_PER_SNAPSHOT printers=N jobs=N drivers=N monitors=N ports=N processors=N"
' and "wmi SECONDS_PER_QUERY printers=N jobs=N drivers=N" (a failed query shows as "failed").
Option Explicit
Const Snapshots = 50
Const Queries = 10

Dim spooler, snapshot, i, start, seconds
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum")
Set snapshot = spooler.GetSnapshot()
start = Timer
For i = 1 To Snapshots
  Set snapshot = spooler.GetSnapshot()
Next
seconds = (Timer - start) / Snapshots
WScript.Echo "calvix " & seconds & " printers=" & snapshot.Printers.Count & " jobs=" & snapshot.Jobs.Count & _
             " drivers=" & snapshot.Drivers.Count & " monitors=" & snapshot.Monitors.Count & _
             " ports=" & snapshot.Ports.Count & " processors=" & snapshot.PrintProcessors.Count

' Rows a WQL query returns, read by walking them as a script does.
Function Rows(service, className)
  Dim result, row, n
  On Error Resume Next
  Set result = service.ExecQuery("SELECT * FROM " & className)
  n = 0
  For Each row In result
    n = n + 1
  Next
  If Err.Number <> 0 Then
    Rows = "failed"
  Else
    Rows = n
  End If
  On Error GoTo 0
End Function

Dim wmi, printers
On Error Resume Next
Set wmi = GetObject("winmgmts:\\.\root\cimv2")
If Err.Number <> 0 Then
  WScript.Echo "wmi unavailable 0x" & Hex(Err.Number)
  WScript.Echo "done"
  WScript.Quit 0
End If
On Error GoTo 0
start = Timer
For i = 1 To Queries
  printers = Rows(wmi, "Win32_Printer")
Next
seconds = (Timer - start) / Queries
WScript.Echo "wmi " & seconds & " printers=" & printers & " jobs=" & Rows(wmi, "Win32_PrintJob") & _
             " drivers=" & Rows(wmi, "Win32_PrinterDriver")
WScript.Echo "done"
