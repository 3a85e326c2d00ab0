' The registry utility object as a support script sees it: reading values of every type,
' listing and searching a scratch key that the script builds with reg.exe and removes.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0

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

Function Contains(list, item)
  Dim i
  Contains = False
  For i = 0 To UBound(list)
    If StrComp(list(i), item, vbBinaryCompare) = 0 Then Contains = True
  Next
End Function

shell.Run "reg.exe delete """ & key & """ /f", 0, True
Reg "add """ & key & """ /v Text /t REG_SZ /d ""plain text"" /f"
Reg "add """ & key & """ /v Expand /t REG_EXPAND_SZ /d ""%SystemRoot%\x"" /f"
Reg "add """ & key & """ /v Binary /t REG_BINARY /d 01FF /f"
Reg "add """ & key & """ /v Number /t REG_DWORD /d 42 /f"
Reg "add """ & key & """ /v Multi /t REG_MULTI_SZ /d ""a\0b"" /f"
Reg "add """ & key & "\Foo"" /ve /d ""foo default"" /f"
Reg "add """ & key & "\Foo"" /v Bar /t REG_SZ /d bar /f"
Reg "add """ & key & "\A\B\C"" /v InC /t REG_DWORD /d 1 /f"
Reg "add """ & key & "\A\B"" /v Bee /t REG_SZ /d b /f"
Reg "add """ & key & "\A\D"" /v Other /t REG_SZ /d d /f"

Dim v
' ---- Reading ---------------------------------------------------------------------------------
v = util.ReadValue(base & "Text")
Check VarType(v) = vbString And v = "plain text", "string value, got " & v
v = util.ReadValue(base & "Expand")
Check v = shell.ExpandEnvironmentStrings("%SystemRoot%") & "\x", "expandable string is expanded, got " & v
v = util.ReadValue(base & "Binary")
Check VarType(v) = vbArray + vbVariant, "binary value is an array"
Check UBound(v) = 1, "binary 01 FF has two elements"
Check v(0) = 1 And v(1) = 255, "binary 01 FF gives 1, 255"
Check VarType(v(1)) = vbLong, "binary elements are 32-bit integers"
v = util.ReadValue(base & "Number")
Check VarType(v) = 19, "32-bit number is an unsigned 32-bit variant, got type " & VarType(v)
Check CLng(v) = 42, "32-bit number holds 42, got " & v
v = util.ReadValue(base & "Multi")
Check Listed(v) = "a|b", "multi-string a, b, got " & Listed(v)
v = util.ReadValue(base & "Foo\")
Check v = "foo default", "key form reads the default value, got " & v

On Error Resume Next
v = util.ReadValue("hkcu\Software\CalvixTest\RegUtilScript\Text")
Check Err.Number = &H800700A1, "lower-case root refused with &H800700A1, got " & Hex(Err.Number)
Err.Clear
v = util.ReadValue(base & "Missing")
Check Err.Number = &H80070002, "missing value gives &H80070002, got " & Hex(Err.Number)
Err.Clear
v = util.EnumValueNames(key)
Check Err.Number = &H800700A1, "EnumValueNames needs the key form, got " & Hex(Err.Number)
Err.Clear
On Error GoTo 0

' ---- Listing ---------------------------------------------------------------------------------
v = util.EnumValueNames(base & "Foo\")
Check UBound(v) = 1 And Contains(v, "@") And Contains(v, "Bar"), "value names of Foo are @ and Bar, got " & Listed(v)
v = util.EnumValueNames(base)
Check UBound(v) = 4, "five values in the scratch key, got " & Listed(v)
v = util.EnumSubKeys(base)
Check UBound(v) = 1 And Contains(v, "A") And Contains(v, "Foo"), "subkeys A and Foo, got " & Listed(v)
v = util.EnumSubKeys(base & "A\B\C\")
Check UBound(v) = -1, "a key without subkeys gives an empty array"

' ---- Searching -------------------------------------------------------------------------------
v = util.SearchSubKeysAndNames(base & "A\", "B")
Check Listed(v) = key & "\A\B\|" & key & "\A\B\Bee", "search for B below A, got " & Listed(v)
v = util.SearchSubKeysAndNames(base & "A\", "")
Check UBound(v) = 5, "an empty expression finds everything below A, got " & Listed(v)
Check Contains(v, key & "\A\B\C\") And Contains(v, key & "\A\B\C\InC"), "deep entries are found, got " & Listed(v)
v = util.SearchSubKeysAndNames(base & "A\", "\\B\\", True)
Check UBound(v) = 3, "full-path test finds what lies below B, got " & Listed(v)
v = util.SearchSubKeysAndNames(base & "A\", "^O", False)
Check Listed(v) = key & "\A\D\Other", "anchored name test, got " & Listed(v)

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
' VBScript shows E_ACCESSDENIED without an error record as its error 70.
On Error Resume Next
util.WriteValue base & "Five", 5
Check Err.Number = 70, "WriteValue of 5 refused, got " & Err.Number : Err.Clear
util.WriteValue base & "Float", 5.5
Check Err.Number = 70, "WriteValue of 5.5 refused by the gate first, got " & Err.Number : Err.Clear
util.WriteValue base & "Text", "changed"
Check Err.Number = 70, "WriteValue over a value refused, got " & Err.Number : Err.Clear
util.CreateKey base & "New\"
Check Err.Number = 70, "CreateKey refused, got " & Err.Number : Err.Clear
util.CreateKey base & "Foo\", "new default"
Check Err.Number = 70, "CreateKey with a default value refused, got " & Err.Number : Err.Clear
util.DeleteRegPath base & "A\B\C\"
Check Err.Number = 70, "DeleteRegPath of a key refused, got " & Err.Number : Err.Clear
util.DeleteRegPath base & "Number"
Check Err.Number = 70, "DeleteRegPath of a value refused, got " & Err.Number : Err.Clear
On Error GoTo 0
Check util.ReadValue(base & "Text") = "plain text", "the refused write changed nothing"
Check util.ReadValue(base & "Foo\") = "foo default", "the refused default value changed nothing"
Check CLng(util.ReadValue(base & "Number")) = 42, "the refused deletion kept the value"
v = util.EnumValueNames(base)
Check UBound(v) = 4, "no value was added, got " & Listed(v)
v = util.EnumSubKeys(base)
Check UBound(v) = 1, "no key was added, got " & Listed(v)
v = util.EnumSubKeys(base & "A\B\")
Check Listed(v) = "C", "the refused deletion kept the key, got " & Listed(v)

shell.Run "reg.exe delete """ & key & """ /f", 0, True
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
