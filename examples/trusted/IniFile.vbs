' Writes INI entries through Calvix, exports the file as an XML document and writes it back.
' WriteProfileString and WriteIniFromXml are extended members: run this with the trusted host:
'   calvixhost.exe IniFile.vbs
Option Explicit
On Error Resume Next

Sub Report(what)
  If Err.Number <> 0 Then
    WScript.Echo "  " & what & ": FAILED " & Err.Number & " (0x" & Hex(Err.Number) & "): " & Err.Description
  Else
    WScript.Echo "  " & what & ": done"
  End If
  Err.Clear
End Sub

Dim fso, ini, path, xml
Set fso = WScript.CreateObject("Scripting.FileSystemObject")
Set ini = WScript.CreateObject("Vandrel.OrvIniFileUtil") : Report "create Vandrel.OrvIniFileUtil"
path = fso.GetSpecialFolder(2).Path & "\CalvixExample.ini"
WScript.Echo "File: " & path
ini.WriteProfileString path, "Printer", "Name", "Calvix Example Printer" : Report "WriteProfileString Printer/Name"
ini.WriteProfileString path, "Printer", "Copies", "2" : Report "WriteProfileString Printer/Copies"
WScript.Echo "  Printer/Copies reads back as " & ini.GetProfileInt(path, "Printer", "Copies")
Set xml = ini.GetXmlFromIni(path) : Report "GetXmlFromIni"
If IsObject(xml) Then
  If Not xml Is Nothing Then WScript.Echo "  as XML: " & xml.xml
  ini.WriteIniFromXml xml : Report "WriteIniFromXml (the same document back)"
End If
WScript.Echo "End of example"
