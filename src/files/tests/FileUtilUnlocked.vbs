' Under the trusted host the extended WriteTextFile runs, and takes its path as VBScript
' passes a variable: by reference. What it writes is FileUtilTest's, but for a script's text
' holding a zero character, which is written whole.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 2"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim fso, util, path
Set fso = CreateObject("Scripting.FileSystemObject")
Set util = CreateObject("Vandrel.OrvFileUtil")
path = util.GetSpecialFolder("TEMP") & "calvix-host-written.txt"

Dim stream
Set stream = fso.CreateTextFile(path, True)
stream.Write "xyzuvw"
stream.Close

util.WriteTextFile path, "abc"
Check util.ReadTextFile(path) = "abcuvw", "abc over xyzuvw leaves abcuvw, got " & util.ReadTextFile(path)

util.WriteTextFile path & ".zero", "a" & Chr(0) & "b"
Check fso.GetFile(path & ".zero").Size = 3, "a, a zero and b are three bytes, got " & fso.GetFile(path & ".zero").Size

fso.DeleteFile path
fso.DeleteFile path & ".zero"
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
