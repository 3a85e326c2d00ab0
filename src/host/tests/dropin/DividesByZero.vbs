' An engine error without a text of its own.
Dim zero
zero = 0
WScript.Echo 1 / zero
