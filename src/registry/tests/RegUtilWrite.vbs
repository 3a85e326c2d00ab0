' The registry utility object's extended members as a support script under the trusted host
' calls them: the process is unlocked, so each member answers with its own status.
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

Function Listed(list)
  Dim text, i
  text = ""
  For i = 0 To UBound(list)
    If i > 0 Then text = text & "|"
    text = text & list(i)
  Next
  Listed = text
End Function

Dim shell, util, key, base, v, variable
Set shell = CreateObject("WScript.Shell")
Set util = WScript.CreateObject("Vandrel.OrvRegUtil")
key = "HKCU\Software\CalvixTest\RegUtilWrite"
base = key & "\"
shell.Run "reg.exe delete """ & key & """ /f", 0, True

' A script's 5 is a 16-bit integer: stored as a 32-bit number.
util.WriteValue base & "Five", 5
v = util.ReadValue(base & "Five")
Check VarType(v) = 19 And CLng(v) = 5, "WriteValue 5 stores the number 5, got " & v
util.WriteValue base & "Minus one", -1
Check CLng(util.ReadValue(base & "Minus one")) = 65535, "16-bit -1 is zero-extended to 65535"
util.WriteValue base & "Text", "written"
Check util.ReadValue(base & "Text") = "written", "WriteValue of a string"
util.WriteValue base, "the default"
Check util.ReadValue(base) = "the default", "key form writes the default value"

On Error Resume Next
util.WriteValue base & "Float", 5.5
Check Err.Number = &H8007000D, "WriteValue 5.5 gives &H8007000D, got " & Hex(Err.Number)
Err.Clear
variable = 7
util.WriteValue base & "Variable", variable
Check Err.Number = &H8007000D, "a variable arrives by reference and is refused, got " & Hex(Err.Number)
Err.Clear
util.WriteValue base & "Variable", (variable)
Check Err.Number = 0, "the same variable by value is stored, got " & Hex(Err.Number)
Err.Clear
v = util.ReadValue(base & "Float")
Check Err.Number = &H80070002, "the refused value was not stored, got " & Hex(Err.Number)
Err.Clear
On Error GoTo 0

' CreateKey of a new path creates every key on the way; of an existing one keeps what is in it.
util.CreateKey base & "A\B\"
Check Listed(util.EnumSubKeys(base & "A\")) = "B", "CreateKey made A and B"
util.WriteValue base & "A\Kept", 1
util.CreateKey base & "A\", "new default"
Check util.ReadValue(base & "A\") = "new default", "CreateKey with a default value sets it"
Check CLng(util.ReadValue(base & "A\Kept")) = 1, "CreateKey of an existing key keeps its values"
Check Listed(util.EnumSubKeys(base & "A\")) = "B", "CreateKey of an existing key keeps its subkeys"

' DeleteRegPath never recurses.
On Error Resume Next
util.DeleteRegPath base & "A\"
Check Err.Number = &H80070091, "DeleteRegPath of a key with subkeys gives &H80070091, got " & Hex(Err.Number)
Err.Clear
On Error GoTo 0
Check Listed(util.EnumSubKeys(base & "A\")) = "B", "nothing was deleted"
util.DeleteRegPath base & "A\Kept"
Check Listed(util.EnumValueNames(base & "A\")) = "@", "DeleteRegPath of a value removes only it"
util.DeleteRegPath base & "A\B\"
util.DeleteRegPath base & "A\"
Check Listed(util.EnumSubKeys(base)) = "", "the emptied keys are gone"

shell.Run "reg.exe delete """ & key & """ /f", 0, True
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
