' The registry utility object on a 64-bit system, where HKLM\Software is kept twice: the 64-bit
' view and the 32-bit programs' own. The script plants a key that differs between the views with
' reg.exe (naming each view) and prints what the object reads, lists and finds. Run by both
' script hosts, it must print the same: the 64-bit view first, then the 32-bit one, from both.
' Writing is refused to a script (the gate); RegUtilWow64Test writes from both processes.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 8"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim shell, util, key, base
Set shell = CreateObject("WScript.Shell")
Set util = CreateObject("Vandrel.OrvRegUtil")
key = "HKLM\Software\CalvixTest\RegistryViewsScript"
base = key & "\"
WScript.Echo "bitness: " & shell.Environment("PROCESS")("PROCESSOR_ARCHITECTURE") & " process"

Sub Reg(arguments)
  Dim rc
  rc = shell.Run("reg.exe " & arguments, 0, True)
  If rc <> 0 Then WScript.Echo "reg.exe " & arguments & " exited with " & rc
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

' A listing in sorted order: the registry's own order is not the same in every view.
Function Sorted(list)
  Dim i, j, swap
  For i = 0 To UBound(list) - 1
    For j = i + 1 To UBound(list)
      If list(j) < list(i) Then swap = list(i) : list(i) = list(j) : list(j) = swap
    Next
  Next
  Sorted = Listed(list)
End Function

Sub Answer(what, text)
  WScript.Echo "answer: " & what & " = " & text
End Sub

Reg "delete """ & key & """ /reg:64 /f"
Reg "delete """ & key & """ /reg:32 /f"
Reg "add """ & key & "\Both"" /v Which /d ""64-bit view"" /reg:64 /f"
Reg "add """ & key & "\Both\Native"" /reg:64 /f"
Reg "add """ & key & "\Both"" /v Which /d ""32-bit view"" /reg:32 /f"
Reg "add """ & key & "\Both"" /v Only32Value /d 32 /reg:32 /f"
Reg "add """ & key & "\Both\Redirected"" /reg:32 /f"
Reg "add """ & key & "\Only32"" /v Which /d ""32-bit view only"" /reg:32 /f"

Dim v
v = util.ReadValue(base & "Both\Which")
Answer "ReadValue Both\Which", v
Check v = "64-bit view", "a key in both views is read in the 64-bit one, got " & v
v = util.ReadValue(base & "Only32\Which")
Answer "ReadValue Only32\Which", v
Check v = "32-bit view only", "a key only the 32-bit view has is read there, got " & v

On Error Resume Next
v = util.ReadValue(base & "Both\Only32Value")
Answer "ReadValue Both\Only32Value", "error " & Hex(Err.Number)
Check Err.Number = &H80070002, "the value only the 32-bit key holds is missing, got " & Hex(Err.Number)
Err.Clear
On Error GoTo 0

v = Sorted(util.EnumValueNames(base & "Both\"))
Answer "EnumValueNames Both\", v
Check v = "Which", "the values of the 64-bit key, got " & v
v = Sorted(util.EnumSubKeys(base & "Both\"))
Answer "EnumSubKeys Both\", v
Check v = "Native", "the subkeys of the 64-bit key, got " & v
v = Sorted(util.EnumSubKeys(base))
Answer "EnumSubKeys of the fixture", v
Check v = "Both", "the fixture key of the 64-bit view, got " & v
v = Sorted(util.SearchSubKeysAndNames(base & "Only32\", ""))
Answer "SearchSubKeysAndNames Only32\", v
Check v = base & "Only32\Which", "the search of a key only the 32-bit view has, got " & v
v = Sorted(util.SearchSubKeysAndNames(base & "Both\", "i"))
Answer "SearchSubKeysAndNames Both\ i", v
Check v = base & "Both\Native\|" & base & "Both\Which", "the search of the 64-bit key, got " & v

Reg "delete """ & key & """ /reg:64 /f"
Reg "delete """ & key & """ /reg:32 /f"
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
