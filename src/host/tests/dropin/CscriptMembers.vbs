' What calvixhost.exe offers beyond Wine's cscript.exe, as the Windows script host documents it:
' the standard streams, named and unnamed arguments, the host's names. Run by check-dropin.sh
' with the arguments /out:file.txt /verbose plain "two words" and two lines on standard input.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 24"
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

' The host's names.
Check WScript.Version = "5.8", "Version is 5.8, got " & WScript.Version
Check WScript.ScriptName = "CscriptMembers.vbs", "ScriptName, got " & WScript.ScriptName
Check Right(WScript.ScriptFullName, 19) = "\CscriptMembers.vbs", "ScriptFullName ends with the name"
Check LCase(Right(WScript.FullName, 15)) = "\calvixhost.exe", "FullName is the host program, got " & WScript.FullName
Check WScript.Path & "\" & "calvixhost.exe" = WScript.FullName Or _
      WScript.Path & "calvixhost.exe" = WScript.FullName, "Path is the host's folder, got " & WScript.Path
Check WScript.Interactive, "interactive without //B"

' Standard input: two lines, then its end.
Dim stdIn, line
Set stdIn = WScript.StdIn
Check Not stdIn.AtEndOfStream, "input is waiting"
line = stdIn.ReadLine
Check line = "first line", "ReadLine gives the first line without its end, got [" & line & "]"
line = stdIn.ReadAll
Check line = "second line" & vbCrLf, "ReadAll gives the rest, got [" & line & "]"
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
