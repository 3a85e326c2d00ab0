' A sound test script: its plan, its checks (one of them on an error it expects), its
' completion line. The runner must pass it.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 2"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim items
items = Array("a")
Check UBound(items) = 0, "one item"
On Error Resume Next
items(1) = "b"
Check Err.Number = 9, "an index past the end is out of range, got " & Err.Number
Err.Clear
On Error GoTo 0

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
