' A spooler snapshot of the private prefix as VBScript under cscript receives it: how the
' objects are created, the variant types of the numbers, and the arguments the engine passes.
' What the snapshot holds is the COM tests' (SpoolerComTest, SpoolerModelTest). The test
' printers come from AddTestPrinters.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

' Wine's VBScript CreateObject refuses objects that take a site (it cannot build one for
' them under cscript); WScript.CreateObject creates them.
Dim spooler, snapshot
On Error Resume Next
Set spooler = CreateObject("Vandrel.OrvSpoolerEnum")
Check Err.Number = 429, "VBScript's CreateObject cannot site the spooler, got " & Err.Number
Err.Clear
On Error GoTo 0
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum")
Set snapshot = spooler.GetSnapshot()

' Numbers reach the engine as Longs (an unsigned variant could not even be compared).
Dim printers, ports, i
Set printers = snapshot.Printers
Set ports = snapshot.Ports
WScript.Echo "plan: " & (4 + printers.Count + ports.Count)
For i = 1 To printers.Count
  Check VarType(printers.Item(i).NumberOfJobs) = vbLong, "printer " & i & " job count is a Long"
Next
For i = 1 To ports.Count
  Check VarType(ports.Item(i).PortType) = vbLong, "port " & i & " type is a Long"
Next

' A plain variable arrives by reference, which the filter refuses; (x) passes the value.
Dim lptMonitor, samePorts
lptMonitor = ports.Find("LPT1:").MonitorName
Set samePorts = ports.FindForMonitor((lptMonitor))
Check samePorts.Count >= 1, "FindForMonitor keeps the ports of " & lptMonitor

' E_INVALIDARG without an error record: VBScript's own error 5.
Dim item
On Error Resume Next
Set item = printers.Item(0)
Check Err.Number = 5, "Item(0) is an invalid argument, got " & Err.Number
Err.Clear
Set samePorts = ports.FindForMonitor(lptMonitor)
Check Err.Number = 5, "a by-reference filter argument is refused, got " & Err.Number
Err.Clear
On Error GoTo 0

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
