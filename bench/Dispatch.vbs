' Benchmark, not a test: calls per second of one property read from VBScript, for a plain
' getter (OrvPrinterRead.PrinterName, no gate), a gated getter (OrvOperatingSystem.LangId, whose
' Invoke checks the extended-member gate first) and Scripting.Dictionary.Item on the same
' machine. Ten reads per loop round, best of five runs, the same loop reading a variable taken
' off. Prints "script NAME CALLS_PER_SECOND".
Option Explicit
Const Rounds = 40000
Const Runs = 5

Dim printer, os, dictionary
Set printer = WScript.CreateObject("Vandrel.OrvPrinterRead")
Set os = WScript.CreateObject("Vandrel.OrvOperatingSystem")
Set dictionary = WScript.CreateObject("Scripting.Dictionary")
dictionary.Add "key", "value"

' The best time of Runs runs of Rounds loop rounds of ten reads each.
Function BestSeconds(kind)
  Dim run, i, value, start, seconds
  BestSeconds = 1E+30
  For run = 1 To Runs
    start = Timer
    Select Case kind
    Case "empty"
      For i = 1 To Rounds
        value = i : value = i : value = i : value = i : value = i : value = i : value = i : value = i : value = i : value = i
      Next
    Case "plain"
      For i = 1 To Rounds
        value = printer.PrinterName : value = printer.PrinterName : value = printer.PrinterName : value = printer.PrinterName : value = printer.PrinterName : value = printer.PrinterName : value = printer.PrinterName : value = printer.PrinterName : value = printer.PrinterName : value = printer.PrinterName
      Next
    Case "gated"
      For i = 1 To Rounds
        value = os.LangId : value = os.LangId : value = os.LangId : value = os.LangId : value = os.LangId : value = os.LangId : value = os.LangId : value = os.LangId : value = os.LangId : value = os.LangId
      Next
    Case "dictionary"
      For i = 1 To Rounds
        value = dictionary.Item("key") : value = dictionary.Item("key") : value = dictionary.Item("key") : value = dictionary.Item("key") : value = dictionary.Item("key") : value = dictionary.Item("key") : value = dictionary.Item("key") : value = dictionary.Item("key") : value = dictionary.Item("key") : value = dictionary.Item("key")
      Next
    End Select
    seconds = Timer - start
    If seconds < BestSeconds Then BestSeconds = seconds
  Next
End Function

Dim emptyLoop
emptyLoop = BestSeconds("empty")

Sub Report(kind)
  Dim seconds
  seconds = BestSeconds(kind) - emptyLoop
  If seconds <= 0 Then
    WScript.Echo "script " & kind & " 0"
  Else
    WScript.Echo "script " & kind & " " & Round(Rounds * 10 / seconds)
  End If
End Sub

Report "plain"
Report "gated"
Report "dictionary"
WScript.Echo "done"
