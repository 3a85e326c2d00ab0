' The registry utility object's extended members under the trusted host, as VBScript passes
' their arguments: the process is unlocked, so each member answers with its own status. What
' each member writes, creates and deletes is RegUtilTest's.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 4"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim shell, util, key, base, v, variable
Set shell = CreateObject("WScript.Shell")
Set util = WScript.CreateObject("Vandrel.OrvRegUtil")
key = "HKCU\Software\CalvixTest\RegUtilWrite"
base = key & "\"
shell.Run "reg.exe delete """ & key & """ /f", 0, True

' A variable arrives by reference, which WriteValue refuses; (x) passes its value, a script's
' 16-bit integer, stored as a 32-bit number.
On Error Resume Next
variable = 7
util.WriteValue base & "Variable", variable
Check Err.Number = &H8007000D, "a variable arrives by reference and is refused, got " & Hex(Err.Number)
Err.Clear
util.WriteValue base & "Variable", (variable)
Check Err.Number = 0, "the same variable by value is stored, got " & Hex(Err.Number)
Err.Clear
On Error GoTo 0
v = util.ReadValue(base & "Variable")
Check VarType(v) = 19 And CLng(v) = 7, "the stored number reads back as 7, got " & v

' A -1 written here arrives as VBScript's 16-bit integer and is stored as JScript's 32-bit -1.
util.WriteValue base & "Minus one", -1
v = util.ReadValue(base & "Minus one")
' (VBScript cannot compare an unsigned 32-bit number; Hex reads it.)
Check VarType(v) = 19 And Hex(v) = "FFFFFFFF", "-1 reads back as the 32-bit number FFFFFFFF, got " & Hex(v)

shell.Run "reg.exe delete """ & key & """ /f", 0, True
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
