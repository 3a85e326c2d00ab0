' calvixhost answers with the key configured on the machine, not with the built-in one: with
' a changed key a child host still unlocks, and plain cscript stays refused.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 6"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim fso, shell, here, gate, child, iniPath
Set fso = CreateObject("Scripting.FileSystemObject")
Set shell = CreateObject("WScript.Shell")
here = fso.GetParentFolderName(WScript.ScriptFullName)
child = """" & here & "\children\ExtendedMemberStatus.vbs"""
gate = "HKLM\SOFTWARE\Vandrel\Calvix\Gate\"
iniPath = fso.GetSpecialFolder(2).Path & "\CalvixHostKeySetting.ini"

Sub SetKey(selector, offset, constant)
  shell.RegWrite gate & "SelectorPosition", selector, "REG_DWORD"
  shell.RegWrite gate & "KeyOffset", offset, "REG_DWORD"
  shell.RegWrite gate & "AnswerConstant", constant, "REG_DWORD"
End Sub

' (Wine's WScript.Shell has no RegDelete.)
Sub RemoveKey()
  shell.Run "reg.exe delete """ & Left(gate, Len(gate) - 1) & """ /f", 0, True
End Sub

Function UnderHost()
  UnderHost = shell.Run("""" & WScript.FullName & """ " & child, 0, True)
End Function

Function UnderCscript()
  UnderCscript = shell.Run("cscript.exe //nologo " & child, 0, True)
End Function

Dim keys, key
keys = Array(Array(3, 10, 33), Array(0, 0, 0), Array(254, 127, 127))
For Each key In keys
  SetKey key(0), key(1), key(2)
  Check UnderHost() = 0, "the host unlocks with the key " & Join3(key)
Next
Dim refused
refused = UnderCscript()
Check refused = &H80070005, "cscript stays refused, got " & Hex(refused)
RemoveKey
On Error Resume Next
shell.RegRead gate & "SelectorPosition"
Check Err.Number <> 0, "the key setting is gone"
On Error GoTo 0
Check UnderHost() = 0, "the host unlocks with the default key"
If fso.FileExists(iniPath) Then fso.DeleteFile iniPath

Function Join3(k)
  Join3 = k(0) & "/" & k(1) & "/" & k(2)
End Function

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
