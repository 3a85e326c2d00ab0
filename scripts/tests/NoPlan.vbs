' Checks without a plan: nothing says how many should have run. The runner must refuse it.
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

Check True, "true"

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
