' The INI utility object as VBScript under cscript receives it: the variant types of its lists
' and numbers, the exported document, the error number of a refused name. What the members
' read and export is IniFileUtilTest's.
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

Dim fso, folder, ini
Set fso = CreateObject("Scripting.FileSystemObject")
folder = fso.GetSpecialFolder(2) & "\"
Set ini = CreateObject("Vandrel.OrvIniFileUtil")

Function NewIni(name, text)
  Dim path, stream
  path = folder & "calvix-script-" & name & ".ini"
  Set stream = fso.CreateTextFile(path, True)
  stream.Write text
  stream.Close
  NewIni = path
End Function

Function Letters(count)
  Dim s, i
  s = ""
  For i = 0 To count - 1
    s = s & Chr(97 + (i Mod 26))
  Next
  Letters = s
End Function

Dim crlf : crlf = Chr(13) & Chr(10)
Dim path, list, value
path = NewIni("app", "[App]" & crlf & "Name=Demo" & crlf & "Path=C:\x" & crlf & _
                     "[Numbers]" & crlf & "x=12" & crlf & "long=" & Letters(5000) & crlf)

' A list is an array of variants the script indexes.
list = ini.EnumSections(path)
Check VarType(list) = vbArray + vbVariant, "EnumSections gives an array of variants, VarType " & VarType(list)
Check UBound(list) = 1, "two sections, got " & (UBound(list) + 1)
Check list(0) = "App" And list(1) = "Numbers", "sections in file order"

' An unsigned integer variant: Wine's VBScript compares it only after a conversion.
value = ini.GetProfileInt(path, "Numbers", "x")
Check VarType(value) = 19, "GetProfileInt gives an unsigned integer, VarType " & VarType(value)
Check CLng(value) = 12, "GetProfileInt gives 12, got " & CStr(value)

' The exported document is MSXML's, reached through its own dispatch interface.
Dim doc, root
Set doc = ini.GetXmlFromIni(path)
Set root = doc.documentElement
Check root.nodeName = "configuration", "the root is configuration"
Check root.childNodes.item(1).childNodes.item(1).getAttribute("value") = Letters(5000), "export keeps long values whole"

' Names the profile functions cannot take come back as error 5: E_INVALIDARG without an error
' record (a bare name of 600 characters once overwrote the stack, 32,767 characters crashed).
Dim refused
refused = Array(Array("GetProfileString", String(600, "B"), "S", "k"), _
                Array("GetProfileInt", path, String(32767, "s"), "k"), _
                Array("GetProfileString", path & Chr(0) & ".txt", "App", "Name"), _
                Array("GetProfileString", path, "App" & vbCrLf, "Name"))
For Each value In refused
  On Error Resume Next
  If value(0) = "GetProfileString" Then
    list = ini.GetProfileString(value(1), value(2), value(3))
  Else
    list = ini.GetProfileInt(value(1), value(2), value(3))
  End If
  Check Err.Number = 5, value(0) & " of a " & Len(value(1)) & "/" & Len(value(2)) & "-character text: error 5, got " & Err.Number
  Err.Clear
  On Error GoTo 0
Next
On Error Resume Next
list = ini.EnumNames(path, String(32767, "s"))
Check Err.Number = 5, "EnumNames of a 32,767-character section: error 5, got " & Err.Number
Err.Clear
On Error GoTo 0

fso.DeleteFile path

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
