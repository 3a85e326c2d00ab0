' The file utility object on a 64-bit system, run by both script hosts: the 32-bit object, whose
' creation turns redirection off for the thread, and the 64-bit one, which has none to turn off,
' must see the same folders and files and print the same. The special folders give the native
' program folders for PROGRAM_FILES, the 32-bit ones for the X86 rows and SYSTEMX86.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 9"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Function Listed(list)
  Dim text, i
  text = ""
  For i = 0 To UBound(list)
    If i > 0 Then text = text & "|"
    text = text & list(i)
  Next
  Listed = text
End Function

Sub Answer(what, text)
  WScript.Echo "answer: " & what & " = " & text
End Sub

Dim shell, env, util
Set shell = CreateObject("WScript.Shell")
Set env = shell.Environment("PROCESS")
WScript.Echo "bitness: " & env("PROCESSOR_ARCHITECTURE") & " process"
Set util = CreateObject("Vandrel.OrvFileUtil")

Dim windows, name
windows = util.GetSpecialFolder("WINDOWS")
Answer "WINDOWS", windows
For Each name In Array("PROGRAM_FILES", "PROGRAM_FILESX86", "PROGRAM_FILES_COMMON", "PROGRAM_FILES_COMMONX86", _
                       "SYSTEM", "SYSTEMX86")
  Answer name, util.GetSpecialFolder(name)
Next
' The environment both processes get on a 64-bit system names the native and the 32-bit folders.
Check util.GetSpecialFolder("PROGRAM_FILES") = env("ProgramW6432"), "PROGRAM_FILES is the native folder"
Check util.GetSpecialFolder("PROGRAM_FILESX86") = env("ProgramFiles(x86)"), "PROGRAM_FILESX86 is the 32-bit folder"
Check util.GetSpecialFolder("PROGRAM_FILES_COMMON") = env("CommonProgramW6432"), "PROGRAM_FILES_COMMON is native"
Check util.GetSpecialFolder("PROGRAM_FILES_COMMONX86") = env("CommonProgramFiles(x86)"), _
      "PROGRAM_FILES_COMMONX86 is the 32-bit folder"
Check LCase(util.GetSpecialFolder("SYSTEM")) = LCase(windows & "\system32"), "SYSTEM is system32"
Check LCase(util.GetSpecialFolder("SYSTEMX86")) = LCase(windows & "\syswow64"), "SYSTEMX86 is syswow64"

' The native system library and the 32-bit one are two files: the object sees each in its folder.
Dim native, x86, found
native = util.GetFileSize(windows & "\system32\kernel32.dll")
x86 = util.GetFileSize(windows & "\syswow64\kernel32.dll")
Answer "GetFileSize system32\kernel32.dll", native
Answer "GetFileSize syswow64\kernel32.dll", x86
Check native <> x86, "system32 is the native folder, not syswow64 (both " & native & " bytes)"
found = util.FindFiles(windows & "\system32", "^kernel32\.dll$", False)
Answer "FindFiles system32 kernel32.dll", Listed(found)
Check UBound(found) = 0, "the native system folder is listed, found " & Listed(found)
found = util.FindFiles(windows & "\system32", "^wow64", False)
Answer "FindFiles system32 wow64*", Listed(found)
Check UBound(found) >= 0, "the native system folder holds the 32-bit subsystem's own libraries"

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
