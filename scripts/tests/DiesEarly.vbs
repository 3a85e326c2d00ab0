' An uncaught error before the completion line: Wine's cscript prints nothing and exits 0.
' The runner must refuse it.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 1"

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
Check items(1) = "b", "the second item"

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
