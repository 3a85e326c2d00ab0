' The WScript object of calvixhost as a VBScript sees it. Run with the arguments
' "first" and "two words". Output, exit codes and errors are seen by running child scripts
' under the same host.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 23"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim fso, shell, here, outPath
Set fso = CreateObject("Scripting.FileSystemObject")
Set shell = CreateObject("WScript.Shell")
here = fso.GetParentFolderName(WScript.ScriptFullName)
outPath = fso.GetSpecialFolder(2).Path & "\CalvixHostChild.txt"

' Runs a child script under this host; its output (both streams) lands in outText.
Dim outText
Function RunChild(name, arguments)
  Dim command, stream
  If fso.FileExists(outPath) Then fso.DeleteFile outPath
  command = "cmd /c """"" & WScript.FullName & """ """ & here & "\children\" & name & """ " & arguments & _
            " > """ & outPath & """ 2>&1"""
  RunChild = shell.Run(command, 0, True)
  outText = ""
  If fso.FileExists(outPath) Then
    Set stream = fso.OpenTextFile(outPath)
    If Not stream.AtEndOfStream Then outText = stream.ReadAll
    stream.Close
  End If
End Function

' Arguments
Dim args, a, seen
Set args = WScript.Arguments
Check args.Count = 2, "two arguments, got " & args.Count
Check args.length = 2, "length is the count"
Check WScript.Arguments(0) = "first", "Arguments(0), got " & WScript.Arguments(0)
Check args(1) = "two words", "an argument with a space stays one"
Check args.Item(0) = "first", "Item(0)"
seen = ""
For Each a In args
  seen = seen & "[" & a & "]"
Next
Check seen = "[first][two words]", "For Each walks the arguments in order, got " & seen
' (Wine's VBScript drops the failure of args(2) on an object variable: ask Item.)
On Error Resume Next
a = args.Item(2)
Check Err.Number = 9, "an index past the end is out of range, got " & Err.Number
Err.Clear
On Error GoTo 0

' Names
Check WScript.ScriptName = "HostBasics.vbs", "ScriptName, got " & WScript.ScriptName
Check fso.FileExists(WScript.ScriptFullName), "ScriptFullName is the file: " & WScript.ScriptFullName
Check LCase(fso.GetFileName(WScript.FullName)) = "calvixhost.exe", "FullName is the host, got " & WScript.FullName
Check WScript.Name = "Calvix Script Host", "Name, got " & WScript.Name

' Sleep returns.
WScript.Sleep 1
WScript.Sleep 0

' Echo joins its arguments with spaces, one line each; Quit's code is the exit code and
' nothing after it runs.
Dim crlf : crlf = Chr(13) & Chr(10)
Check RunChild("QuitWithCode.vbs", "9 ""x y""") = 9, "the exit code is Quit's"
Check outText = "text 12 -1 0 null  end" & crlf & crlf & "2 arguments" & crlf, "the child's output, got [" & outText & "]"
Check RunChild("QuitWithCode.vbs", "0") = 0, "Quit 0 exits 0"

' An error the script does not handle: exit code 1, the error with its place and number.
Check RunChild("RuntimeError.vbs", "") = 1, "a script error exits 1"
Check InStr(outText, "before" & crlf) = 1, "the script ran up to the error, got [" & outText & "]"
Check InStr(outText, "RuntimeError.vbs(4, 1) ") > 0, "the error names the script and line, got [" & outText & "]"
Check InStr(outText, "Type mismatch") > 0, "the error has its description"
Check InStr(outText, "(0x800A000D)") > 0, "the error has its number"
Check InStr(outText, "after") = 0, "nothing after the error ran"

' A script saved as UTF-16 (with its byte-order mark) runs as well.
Dim unicodePath, stream
unicodePath = fso.GetSpecialFolder(2).Path & "\CalvixHostUnicode.vbs"
Set stream = fso.CreateTextFile(unicodePath, True, True)
stream.WriteLine "WScript.Quit 5"
stream.Close
Check shell.Run("""" & WScript.FullName & """ """ & unicodePath & """", 0, True) = 5, "a UTF-16 script runs"
fso.DeleteFile unicodePath

' Not a script, or no script at all.
Check RunChild("..\HostBasics.txt", "") = 2, "a file that is not .vbs or .js is refused"
Check RunChild("Missing.vbs", "") = 2, "a script that is not there is refused"

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
