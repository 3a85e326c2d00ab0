' Creates a registry key, writes values, reads them back and deletes the key through Calvix.
' CreateKey, WriteValue and DeleteRegPath are extended members: run this with the trusted host:
'   calvixhost.exe Registry.vbs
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

Const Base = "HKCU\Software\Vandrel\CalvixExample\"
Dim reg, value
Set reg = WScript.CreateObject("Vandrel.OrvRegUtil") : Report "create Vandrel.OrvRegUtil"
WScript.Echo "Key: " & Base
reg.CreateKey Base, "made by the Calvix example" : Report "CreateKey with a default value"
reg.WriteValue Base & "Greeting", "hello" : Report "WriteValue Greeting (string)"
reg.WriteValue Base & "Count", CLng(3) : Report "WriteValue Count (number)"
value = reg.ReadValue(Base & "Greeting") : Report "ReadValue Greeting"
WScript.Echo "    Greeting = " & value
value = reg.ReadValue(Base & "Count") : Report "ReadValue Count"
' A 32-bit number comes back as an unsigned 32-bit integer, which VBScript reads through CLng.
WScript.Echo "    Count = " & CLng(value)
reg.DeleteRegPath Base : Report "DeleteRegPath"
WScript.Echo "End of example"
