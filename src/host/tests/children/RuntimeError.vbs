' Run by HostBasics.vbs: an error the script does not handle ends it with exit code 1.
WScript.Echo "before"
Dim x
x = 1 + "not a number"
WScript.Echo "after"
