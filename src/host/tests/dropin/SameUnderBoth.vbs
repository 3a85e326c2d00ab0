' Uses only what Wine's cscript.exe has, so that it prints the same under cscript.exe and
' calvixhost.exe: how Echo shows each kind of value, the script's own names and its arguments.
Option Explicit
WScript.Echo "booleans:", True, False
WScript.Echo "null and empty:", Null, Empty, "|"
WScript.Echo "numbers:", 1.5, -0.25, 12345678901, CCur(2.5), CByte(7), 1e20, CSng(1.1), 0
WScript.Echo "dates:", #2024-03-05 13:04:05#, #2024-03-05#, #13:04:05#
WScript.Echo "text:", "two words", ""
WScript.Echo "version:", WScript.Version
WScript.Echo "script:", WScript.ScriptName, Right(WScript.ScriptFullName, Len(WScript.ScriptName) + 1)
Dim i
WScript.Echo "arguments:", WScript.Arguments.Count
For i = 0 To WScript.Arguments.Count - 1
  WScript.Echo i, WScript.Arguments(i)
Next
WScript.Echo "1 passed, 0 failed"
