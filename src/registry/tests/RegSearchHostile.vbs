' One expression of each family that drives a backtracking matcher to its worst case, given to
' SearchSubKeysAndNames over a key that holds a value name as long as the registry allows
' (16,383 characters) and a short one that matches. Without back-references the call gives its
' answer, the short name alone; with them it gives that answer or fails with the step budget's
' status and returns nothing. The runner's timeout bounds the whole script: a search that does
' not end fails it.
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
WScript.Echo "plan: 12"

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & what
  End If
End Sub

Function Repeat(piece, times)
  Repeat = Replace(String(times, "#"), "#", piece)
End Function

Const kLongestValueName = 16383
Const kBudgetStatus = &H8004000C

Dim shell, util, key, index
Set shell = CreateObject("WScript.Shell")
Set util = CreateObject("Vandrel.OrvRegUtil")
key = "HKCU\Software\CalvixTest\RegSearchHostile"
shell.Run "reg.exe delete """ & key & """ /f", 0, True
index = 0

Function Holds(list, name)
  Dim item
  Holds = False
  For Each item In list
    If item = name Then Holds = True
  Next
End Function

' The hostile name is the run of "fill" that leaves room for "tail" within the longest name.
Sub RunCase(family, expression, fill, tail, matching, mayRunOut)
  Dim subkey, hostile, found
  index = index + 1
  subkey = key & "\" & index & "\"
  hostile = String(kLongestValueName - Len(tail), fill) & tail
  shell.RegWrite subkey & hostile, 1, "REG_DWORD"
  shell.RegWrite subkey & matching, 1, "REG_DWORD"
  Check Holds(util.EnumValueNames(subkey), hostile), family & ": the " & Len(hostile) & "-character name was made"

  On Error Resume Next
  found = Empty
  found = util.SearchSubKeysAndNames(subkey, expression, False)
  If Err.Number = kBudgetStatus And mayRunOut Then
    Check IsEmpty(found), family & ": past the budget, no result"
  ElseIf Err.Number <> 0 Then
    Check False, family & ": failed with " & Hex(Err.Number)
  ElseIf UBound(found) <> 0 Then
    Check False, family & ": " & (UBound(found) + 1) & " names found, not the matching one alone"
  Else
    Check found(0) = subkey & matching, family & ": found " & found(0)
  End If
  Err.Clear
  On Error GoTo 0
End Sub

' Classes stand where a literal would do, so that no search for a required byte settles a case
' before matching starts.
RunCase "nested quantifiers", String(34, "(") & "a+" & Repeat(")+", 34) & "[b]", "a", "", "ab", False
RunCase "many optional items", Repeat("z?", 2000) & "(a+)+[b]", "a", "", "ab", False
RunCase "adjacent unbounded runs", ".*.*.*[=].*[X]", "x", "", "x=X", False
RunCase "overlapping alternatives", "^((a)|(aa)|(aaa))+[b]", "a", "", "aab", False
RunCase "empty-width loops", "(((()|a)+)|a)+[b]", "a", "", "ab", False
RunCase "back-references after ambiguous groups", "^(a+)+{x}?\0b", "a", "cb", "aab", True

shell.Run "reg.exe delete """ & key & """ /f", 0, True
WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
