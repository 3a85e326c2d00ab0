' Printer administration through Calvix: adds a printer, makes it the default, clears its queue
' and removes it again. All four are extended members: run this with the trusted host:
'   calvixhost.exe Printers.vbs
' Under Wine a printer added without a data type (AddPrinter gives none) cannot be opened
' afterwards, so ClearPrintQueue does nothing and RemovePrinter fails there: the printer stays,
' as the default printer.
Option Explicit
On Error Resume Next

Sub Report(what)
  If Err.Number <> 0 Then
    WScript.Echo "  " & what & ": FAILED " & Err.Number & " (0x" & Hex(Err.Number) & "): " & Err.Description
  Else
    WScript.Echo "  " & what & ": done"
  End If
  Err.Clear
End Sub

Const Name = "Calvix Example Printer"
Dim spooler, snapshot, driver
Set spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum") : Report "create Vandrel.OrvSpoolerEnum"
Set snapshot = spooler.GetSnapshot() : Report "GetSnapshot"
driver = ""
If snapshot.Drivers.Count > 0 Then driver = snapshot.Drivers.Item(1).DriverName
If Len(driver) = 0 Then
  WScript.Echo "No printer driver is installed: nothing to add a printer with."
Else
  WScript.Echo "Printer: " & Name & " on FILE:, driver " & driver
  spooler.AddPrinter Name, "FILE:", driver, "winprint" : Report "AddPrinter"
  ' The parentheses pass the name by value: the members take a string or a printer object, not a
  ' reference to a variable.
  spooler.SetDefaultPrinter (Name) : Report "SetDefaultPrinter"
  WScript.Echo "  the default printer is now: " & spooler.GetSnapshot().GetDefaultPrinter().PrinterName
  spooler.ClearPrintQueue (Name) : Report "ClearPrintQueue"
  spooler.RemovePrinter (Name) : Report "RemovePrinter"
End If
WScript.Echo "End of example"
