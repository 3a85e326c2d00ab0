' Tells how its host looks, waits a little and exits with a code of its own.
Option Explicit
Dim started, i
WScript.Echo "version:", WScript.Version, "build:", WScript.BuildVersion
WScript.Echo "script:", WScript.ScriptName, "interactive:", WScript.Interactive
WScript.Echo "host:", WScript.Name
WScript.Echo "host folder ends with a backslash:", Right(WScript.Path, 1) = "\"
started = Timer
For i = 1 To 3
  WScript.Sleep 50
  WScript.Echo "tick", i
Next
WScript.Echo "waited under two seconds:", Timer - started < 2
WScript.Quit 7
WScript.Echo "not reached"
