' The registry utility object as VBScript under cscript receives it: the variant types of its
' values, the arguments the engine passes, the error numbers it shows. What the members read,
' list and find is RegUtilTest's. The script builds a scratch key with reg.exe and removes it.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 20"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Dim shell, util, base, key
Set shell = CreateObject("WScript.Shell")
Set util = CreateObject("Vandrel.OrvRegUtil")
key = "HKCU\Software\CalvixTest\RegUtilScript"
base = key & "\"

Sub Reg(arguments)
  Dim rc
  rc = shell.Run("reg.exe " & arguments, 0, True)
  If rc <> 0 Then
    failed = failed + 1
    WScript.Echo "FAIL: reg.exe " & arguments & " exited with " & rc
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

shell.Run "reg.exe delete """ & key & """ /f", 0, True
Reg "add """ & key & """ /v Text /t REG_SZ /d ""plain text"" /f"
Reg "add """ & key & """ /v Binary /t REG_BINARY /d 01FF /f"
Reg "add """ & key & """ /v Number /t REG_DWORD /d 42 /f"
Reg "add """ & key & "\A\B\C"" /v InC /t REG_DWORD /d 1 /f"
Reg "add """ & key & "\A\B"" /v Bee /t REG_SZ /d b /f"
Reg "add """ & key & "\A\D"" /v Other /t REG_SZ /d d /f"

Dim v
' ---- Values as the engine receives them -------------------------------------------------------
v = util.ReadValue(base & "Text")
Check VarType(v) = vbString, "a string value is a String, got type " & VarType(v)
v = util.ReadValue(base & "Binary")
Check VarType(v) = vbArray + vbVariant, "binary value is an array of variants"
Check UBound(v) = 1, "binary 01 FF has two elements"
Check v(0) = 1 And v(1) = 255, "binary 01 FF gives 1, 255"
Check VarType(v(1)) = vbLong, "binary elements are 32-bit integers"
' An unsigned variant: Wine's VBScript compares it only after a conversion.
v = util.ReadValue(base & "Number")
Check VarType(v) = 19, "32-bit number is an unsigned 32-bit variant, got type " & VarType(v)
Check CLng(v) = 42, "32-bit number holds 42, got " & v
v = util.EnumSubKeys(base & "A\B\C\")
Check UBound(v) = -1, "a key without subkeys gives an empty array"

' ---- Arguments as the engine passes them ------------------------------------------------------
' A variable arrives by reference, and so does every argument a script function passes on.
Dim flag
flag = True
v = util.SearchSubKeysAndNames(base & "A\", "\\B\\", flag)
Check UBound(v) = 3, "a variable True as FullPath tests full paths, got " & Listed(v)
flag = False
v = util.SearchSubKeysAndNames(base & "A\", "\\B\\", flag)
Check UBound(v) = -1, "a variable False as FullPath tests names, got " & Listed(v)

Function SearchBelow(path, expression, fullPath)
  SearchBelow = util.SearchSubKeysAndNames(path, expression, fullPath)
End Function
v = SearchBelow(base & "A\", "\\B\\", True)
Check UBound(v) = 3, "FullPath passed on through a function, got " & Listed(v)
v = SearchBelow(base & "A\", "^O", False)
Check Listed(v) = key & "\A\D\Other", "arguments passed on through a function, got " & Listed(v)

' A status without an error record: E_INVALIDARG is VBScript's 5, the matcher's own status
' comes unchanged.
On Error Resume Next
flag = 1
v = util.SearchSubKeysAndNames(base & "A\", "x", flag)
Check Err.Number = 5, "a variable of the wrong type is still refused, got " & Err.Number
Err.Clear
v = util.SearchSubKeysAndNames(base & "A\", "(x")
Check Err.Number = &H80040003, "malformed expression gives &H80040003, got " & Hex(Err.Number)
Err.Clear
v = util.SearchSubKeysAndNames(base & "A\", "x", 1)
Check Err.Number = 5, "FullPath of the wrong type is an invalid argument, got " & Err.Number
Err.Clear
' A name on which the backtracking matcher uses up its step budget: the status alone, no result.
Reg "add """ & key & "\Hostile"" /v " & String(40, "a") & "bX /t REG_DWORD /d 1 /f"
v = Empty
v = util.SearchSubKeysAndNames(base & "Hostile\", "{a*}{a*}{a*}{a*}{a*}{a*}{a*}{a*}\0\1\2\3\4\5\6\7X")
Check Err.Number = &H8004000C, "a search past the step budget fails with &H8004000C, got " & Hex(Err.Number)
Check IsEmpty(v), "and gives no result"
Err.Clear
Reg "delete """ & key & "\Hostile"" /f"
On Error GoTo 0

' ---- Writing: refused to a script, which cannot unlock the process ----------------------------
' The gate answers before the member looks at its arguments, whatever their number.
On Error Resume Next
util.WriteValue base & "Float", 5.5
Check Err.Number = &H80070005, "WriteValue of 5.5 refused by the gate first, got " & Hex(Err.Number) : Err.Clear
util.CreateKey base & "New\"
Check Err.Number = &H80070005, "CreateKey without its optional value refused, got " & Hex(Err.Number) : Err.Clear
On Error GoTo 0
v = util.EnumSubKeys(base)
Check Listed(v) = "A", "no key was added, got " & Listed(v)

shell.Run "reg.exe delete """ & key & """ /f", 0, True
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
