' A check whose own expression raises under On Error Resume Next: VBScript skips the whole
' call, so the script counts one check of the two it plans. The runner must refuse it.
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
Check items(1) = "b", "the second item"
Err.Clear
On Error GoTo 0

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
