' A spooler snapshot of the private prefix as a support script reads it. The test printers
' come from AddTestPrinters.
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
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum")
Set snapshot = spooler.GetSnapshot()
Check Not snapshot Is Nothing, "GetSnapshot returns a snapshot"

' Every printer, with its texts.
Dim printers, printer, i, laser
Set printers = snapshot.Printers
Check printers.Count >= 3, "at least the three test printers, got " & printers.Count
Set laser = Nothing
For i = 1 To printers.Count
  Set printer = printers.Item(i)
  Check Len(printer.PrinterName) > 0, "printer " & i & " has a name"
  Check printer.NumberOfJobs >= 0, "printer " & i & " job count"
  If printer.PrinterName = "Calvix Test Laser" Then Set laser = printer
Next
Check Not laser Is Nothing, "the laser test printer is listed"
If Not laser Is Nothing Then
  Check laser.PortName = "LPT1:", "laser port, got " & laser.PortName
  Check laser.DriverName = "Calvix Test PostScript", "laser driver, got " & laser.DriverName
  Check laser.ProcessorName = "winprint", "laser processor, got " & laser.ProcessorName
  Check laser.Comment = "Second floor, by the window", "laser comment, got " & laser.Comment
End If

' Find: whole name, any letter case; a miss gives a blank printer.
Dim found
Set found = printers.Find("calvix test FILE")
Check found.PrinterName = "Calvix Test File", "Find ignores case, got " & found.PrinterName
Check found.Comment = "", "a printer without a comment has an empty one"
Check found.PortName = "FILE:", "file printer port, got " & found.PortName
Set found = printers.Find("Calvix Test")
Check found.PrinterName = "", "Find does not match a part of a name"

' The collections that Wine's spooler always fills.
Dim drivers, monitors, ports, processors, jobs, item
Set drivers = snapshot.Drivers
Set monitors = snapshot.Monitors
Set ports = snapshot.Ports
Set processors = snapshot.PrintProcessors
Set jobs = snapshot.Jobs
Check drivers.Count >= 1, "drivers listed: " & drivers.Count
Check monitors.Count >= 1, "monitors listed: " & monitors.Count
Check ports.Count >= 1, "ports listed: " & ports.Count
Check processors.Count >= 1, "processors listed: " & processors.Count
Check jobs.Count >= 0, "jobs count readable"

For i = 1 To drivers.Count
  Set item = drivers.Item(i)
  Check Len(item.DriverName) > 0, "driver " & i & " has a name"
  Check Len(item.Environment & item.DriverPath & item.DataFile & item.ConfigFile & item.HelpFile & _
            item.DependentFiles & item.DefaultDataType & item.MonitorName) >= 0, "driver " & i & " texts"
Next
Check drivers.Find("CALVIX TEST POSTSCRIPT").DriverName = "Calvix Test PostScript", "the test driver is installed"
For i = 1 To monitors.Count
  Set item = monitors.Item(i)
  Check Len(item.MonitorName) > 0, "monitor " & i & " has a name"
  Check Len(item.MonitorDLL) >= 0, "monitor " & i & " library"
Next
Check monitors.Find("local port").MonitorName = "Local Port", "the Local Port monitor"
For i = 1 To ports.Count
  Set item = ports.Item(i)
  Check Len(item.PortName) > 0, "port " & i & " has a name"
  Check VarType(item.PortType) = vbLong, "port " & i & " type is a Long"
  Check Len(item.MonitorName & item.PortDescription) >= 0, "port " & i & " texts"
Next
Check ports.Find("lpt1:").PortName = "LPT1:", "LPT1: is a port"
Dim lptMonitor, samePorts
lptMonitor = ports.Find("LPT1:").MonitorName
' A plain variable arrives by reference, which the filter refuses; (x) passes the value.
Set samePorts = ports.FindForMonitor((lptMonitor))
Check samePorts.Count >= 1, "FindForMonitor keeps the ports of " & lptMonitor
For i = 1 To processors.Count
  Check Len(processors.Item(i)) > 0, "processor " & i & " has a name"
Next
For i = 1 To jobs.Count
  Set item = jobs.Item(i)
  Check Len(item.PrinterName) > 0, "job " & i & " names its printer"
Next

' Walking past the end is an error.
On Error Resume Next
Set item = printers.Item(printers.Count + 1)
Check Err.Number <> 0, "Item past the end fails"
Err.Clear
Set item = printers.Item(0)
Check Err.Number = 5, "Item(0) is an invalid argument, got " & Err.Number
Err.Clear
Set samePorts = ports.FindForMonitor(lptMonitor)
Check Err.Number = 5, "a by-reference filter argument is refused, got " & Err.Number
Err.Clear
On Error GoTo 0

' The default printer: the prefix has none, so a blank printer; or the collection's own.
Dim defaultPrinter
Set defaultPrinter = snapshot.GetDefaultPrinter()
Check Not defaultPrinter Is Nothing, "a default printer object always exists"
If defaultPrinter.PrinterName <> "" Then
  Check printers.Find(defaultPrinter.PrinterName).PrinterName = defaultPrinter.PrinterName, "the default is listed"
End If
Check InStr(LCase(snapshot.GetPrinterDriverDirectory()), "spool\drivers") > 0, _
      "driver directory, got " & snapshot.GetPrinterDriverDirectory()

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
