' What calvixhost.exe offers beyond Wine's cscript.exe, as the Windows script host documents it:
' the standard streams, named and unnamed arguments, the host's names. Run by check-dropin.sh
' with the arguments /out:file.txt /verbose plain "two words" and two lines on standard input.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 49"
Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

' Arguments: all four in order, the named ones by name (in any case), the rest in order.
Dim args, named, unnamed, name, names
Set args = WScript.Arguments
Check args.Count = 4, "four arguments, got " & args.Count
Set named = args.Named
Set unnamed = args.Unnamed
Check named.Count = 2 And named.length = 2, "two named arguments, got " & named.Count
Check named("out") = "file.txt", "Named(""out"") is file.txt, got " & named("out")
Check named.Item("OUT") = "file.txt", "names are compared in any case"
Check named.Exists("verbose"), "Exists(""verbose"")"
Check IsEmpty(named("verbose")), "a named argument without a value is Empty"
Check Not named.Exists("plain"), "an unnamed argument is not named"
Check IsEmpty(named("missing")), "a name that was not given gives Empty"
names = ""
For Each name In named
  names = names & name & ";"
Next
Check names = "out;verbose;", "For Each over the names, got " & names
Check unnamed.Count = 2, "two unnamed arguments, got " & unnamed.Count
Check unnamed(0) = "plain" And unnamed.Item(1) = "two words", "the unnamed arguments in order"
Check unnamed.length = 2, "Unnamed.length, got " & unnamed.length
names = ""
For Each name In unnamed
  names = names & name & ";"
Next
Check names = "plain;two words;", "For Each over the unnamed arguments, got " & names

' The views straight from the collection: the argument goes on to the view's Item.
Check WScript.Arguments.Named("out") = "file.txt", "Arguments.Named(""out""), got " & WScript.Arguments.Named("out")
Check WScript.Arguments.Named.Item("Out") = "file.txt", "Arguments.Named.Item(""Out"")"
Check WScript.Arguments.Named.Exists("VERBOSE"), "Arguments.Named.Exists(""VERBOSE"")"
Check Not WScript.Arguments.Named.Exists("two words"), "an unnamed argument is no name"
Check WScript.Arguments.Named.Count = 2 And WScript.Arguments.Named.Length = 2, "Arguments.Named.Count and Length"
Check WScript.Arguments.Unnamed(0) = "plain", "Arguments.Unnamed(0), got " & WScript.Arguments.Unnamed(0)
Check WScript.Arguments.Unnamed.Item(1) = "two words", "Arguments.Unnamed.Item(1)"
Check WScript.Arguments.Unnamed.Count = 2 And WScript.Arguments.Unnamed.Length = 2, "Arguments.Unnamed.Count and Length"
Dim status
On Error Resume Next
name = WScript.Arguments.Unnamed(2)
status = Err.Number
On Error GoTo 0
Check status = 9, "Unnamed(2) past the end is error 9, got " & status

' ShowUsage: a .vbs has no usage text (only a .wsf's runtime element has one): it prints nothing.
WScript.Echo "usage:"
On Error Resume Next
WScript.Arguments.ShowUsage
status = Err.Number
On Error GoTo 0
WScript.Echo ":usage"
Check status = 0, "Arguments.ShowUsage, got error " & status

' The host's names.
Check WScript.Version = "5.8", "Version is 5.8, got " & WScript.Version
Check WScript.ScriptName = "CscriptMembers.vbs", "ScriptName, got " & WScript.ScriptName
Check Right(WScript.ScriptFullName, 19) = "\CscriptMembers.vbs", "ScriptFullName ends with the name"
Check LCase(Right(WScript.FullName, 15)) = "\calvixhost.exe", "FullName is the host program, got " & WScript.FullName
Check LCase(WScript.Path & "\calvixhost.exe") = LCase(WScript.FullName), "Path is the host's folder, got " & WScript.Path
Check Right(WScript.Path, 1) <> "\", "Path ends without a backslash, got " & WScript.Path
Check VarType(WScript.BuildVersion) = vbLong, "BuildVersion is a whole number, got " & TypeName(WScript.BuildVersion)
Check WScript.BuildVersion > 0, "BuildVersion, got " & WScript.BuildVersion

' Timeout: 0 without //T, read and written in seconds; a negative one is refused.
Check WScript.Timeout = 0 And VarType(WScript.Timeout) = vbLong, "Timeout is 0 without //T, got " & WScript.Timeout
WScript.Timeout = 600
Check WScript.Timeout = 600, "Timeout reads what was written, got " & WScript.Timeout
On Error Resume Next
WScript.Timeout = -1
status = Err.Number
On Error GoTo 0
Check status = 5, "a negative Timeout is error 5, got " & status
Check WScript.Timeout = 600, "a refused Timeout keeps the limit"
WScript.Timeout = 0
Check WScript.Timeout = 0, "Timeout 0 is no limit again"
Check WScript.Interactive, "interactive without //B"

' Standard input: two lines, then its end.
Dim stdIn, line
Set stdIn = WScript.StdIn
Check stdIn.Line = 1 And stdIn.Column = 1, "StdIn starts at line 1, column 1, got " & stdIn.Line & ", " & stdIn.Column
Check Not stdIn.AtEndOfStream, "input is waiting"
line = stdIn.ReadLine
Check line = "first line", "ReadLine gives the first line without its end, got [" & line & "]"
Check stdIn.Line = 2 And stdIn.Column = 1, "after ReadLine line 2, column 1, got " & stdIn.Line & ", " & stdIn.Column
line = stdIn.Read(7)
Check line = "second ", "Read(7), got [" & line & "]"
Check stdIn.Line = 2 And stdIn.Column = 8, "after Read(7) column 8, got " & stdIn.Line & ", " & stdIn.Column
line = stdIn.ReadAll
Check line = "line" & vbCrLf, "ReadAll gives the rest, got [" & line & "]"
Check stdIn.Line = 3 And stdIn.Column = 1, "after ReadAll line 3, column 1, got " & stdIn.Line & ", " & stdIn.Column
Check stdIn.AtEndOfStream, "AtEndOfStream after ReadAll"
On Error Resume Next
line = stdIn.ReadLine
Check Err.Number = 62, "ReadLine past the end is error 62 (Input past end of file), got " & Err.Number
Err.Clear
WScript.StdOut.ReadLine
Check Err.Number = 54, "reading the output stream is error 54 (Bad file mode), got " & Err.Number
Err.Clear
stdIn.Write "x"
Check Err.Number = 54, "writing the input stream is error 54, got " & Err.Number
On Error GoTo 0

' Standard output and error: the driver compares what arrives on each.
WScript.StdOut.Write "out: a"
WScript.StdOut.Write "b" & vbCrLf
WScript.StdOut.WriteLine "out: line"
WScript.StdOut.WriteBlankLines 1
WScript.StdErr.WriteLine "err: line"
WScript.Echo passed & " passed, " & failed & " failed"
