' Run by HostBasics.vbs: prints, then quits with the code it is given; nothing after Quit runs,
' not even under On Error Resume Next.
WScript.Echo "text", 12, True, False, Null, Empty, "end"
WScript.Echo
WScript.Echo WScript.Arguments.Count & " arguments"
On Error Resume Next
WScript.Quit WScript.Arguments(0)
WScript.Echo "after Quit"
