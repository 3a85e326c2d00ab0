' Divides with its errors handled, raises one of its own, then lets one through.
Option Explicit

Function Ratio(a, b)
  On Error Resume Next
  Ratio = a / b
  If Err.Number <> 0 Then
    WScript.Echo "cannot divide", a, "by", b & ": error", Err.Number And &HFFFF&
    Ratio = Null
    Err.Clear
  End If
End Function

Sub Check(value)
  If value < 0 Then Err.Raise vbObjectError + 7, "SafeDivide", "negative: " & value
End Sub

WScript.Echo "6 / 3 =", Ratio(6, 3)
WScript.Echo "null result:", IsNull(Ratio(1, 0))
WScript.Echo "mismatch result:", IsNull(Ratio("x", 2))

On Error Resume Next
Check 5
WScript.Echo "after 5:", Err.Number
Check -1
WScript.Echo "after -1:", Hex(Err.Number), Err.Source, Err.Description
Err.Clear
WScript.Echo "cleared:", Err.Number, "[" & Err.Description & "]"
Dim missing
Set missing = Nothing
missing.Run
WScript.Echo "object needed:", Err.Number
On Error GoTo 0

WScript.Echo "now unhandled"
Check -2
WScript.Echo "not reached"
