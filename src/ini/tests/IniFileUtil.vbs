' The INI utility object as a support script reads a configuration file and its XML export.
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
Dim path, missing, list, value
path = NewIni("app", "[App]" & crlf & "Name=Demo" & crlf & "Path=C:\x" & crlf & _
                     "[Numbers]" & crlf & "x=12" & crlf & "long=" & Letters(5000) & crlf & "mid=" & Letters(3000) & crlf)
missing = folder & "calvix-script-missing.ini"
If fso.FileExists(missing) Then fso.DeleteFile missing

' Lists
list = ini.EnumSections(path)
Check UBound(list) = 1, "two sections, got " & (UBound(list) + 1)
Check list(0) = "App" And list(1) = "Numbers", "sections in file order"
list = ini.EnumNames(path, "App")
Check UBound(list) = 1, "two names in App"
Check list(0) = "Name" And list(1) = "Path", "names in file order"
list = ini.EnumNames(path, "Nowhere")
Check UBound(list) = -1, "a missing section lists no names"

On Error Resume Next
list = ini.EnumSections(missing)
Check Err.Number = &H80070002, "EnumSections of a missing file: &H80070002, got " & Hex(Err.Number)
Err.Clear
On Error GoTo 0
Check ini.GetProfileString(missing, "App", "Name") = "", "a missing file reads as the empty string"

' Values
Check ini.GetProfileString(path, "App", "Name") = "Demo", "GetProfileString reads Demo"
Check ini.GetProfileString(path, "App", "Path") = "C:\x", "GetProfileString reads C:\x"
Check ini.GetProfileString(path, "Numbers", "mid") = Letters(3000), "a 3000-character value is whole"
value = ini.GetProfileString(path, "Numbers", "long")
Check Len(value) = 4079 And value = Letters(4079), "a 5000-character value is cut to 4079, got " & Len(value)
value = ini.GetProfileInt(path, "Numbers", "x")
' An unsigned integer variant: Wine's VBScript compares it only after a conversion.
Check VarType(value) = 19, "GetProfileInt gives an unsigned integer, VarType " & VarType(value)
Check CLng(value) = 12, "GetProfileInt gives 12, got " & CStr(value)
On Error Resume Next
value = ini.GetProfileInt(path, "Numbers", "nothing")
Check Err.Number = &H80070490, "GetProfileInt of a missing key: &H80070490, got " & Hex(Err.Number)
Err.Clear
On Error GoTo 0

' Export
Dim doc, root, section, entry
Set doc = ini.GetXmlFromIni(path)
Set root = doc.documentElement
Check root.nodeName = "configuration", "the root is configuration"
Check root.getAttribute("filepath") = path, "the root names the file"
Check root.childNodes.length = 2, "one element per section"
Set section = root.childNodes.item(0)
Check section.nodeName = "App", "the first section element is App"
Check section.childNodes.length = 2, "App holds two entries"
Set entry = section.childNodes.item(1)
Check entry.nodeName = "add", "entries are add elements"
Check entry.getAttribute("key") = "Path" And entry.getAttribute("value") = "C:\x", "the second entry is Path=C:\x"
Check root.childNodes.item(1).childNodes.item(1).getAttribute("value") = Letters(5000), "export keeps long values whole"

Dim marks
marks = NewIni("marks", "[M]" & crlf & "v=a&b<c""d" & crlf)
Set doc = ini.GetXmlFromIni(marks)
Check doc.documentElement.firstChild.firstChild.getAttribute("value") = "a&b<c""d", "& < and the double quote survive export"

Dim spaced
spaced = NewIni("spaced", "[My Section]" & crlf & "k=v" & crlf)
Set doc = ini.GetXmlFromIni(spaced)
Check doc.documentElement Is Nothing, "a section name with a space gives an empty document"
Check doc.parseError.errorCode <> 0, "the parse error is set"
Check Len(doc.parseError.reason) > 0, "the parse error has a reason"

' Names the profile functions cannot take come back as error 5 (invalid argument), from a plain
' script: a bare name of 600 characters once overwrote the stack, 32,767 characters crashed.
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
fso.DeleteFile marks
fso.DeleteFile spaced

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
