' Run with //T:1: reads the limit, lifts it and outlives it, then sets one it cannot outlive
' (a limit counts from the start of the script).
WScript.Echo "timeout " & WScript.Timeout
WScript.Timeout = 0
WScript.Sleep 1500
WScript.Echo "outlived //T:1"
WScript.Timeout = 3
Do
  WScript.Sleep 100
Loop
