' Run by HostKeySetting.vbs: exits with the VBScript error number of an extended member
' (0 when it ran, 70 when the gate refused it).
Dim fso, ini, path
Set fso = CreateObject("Scripting.FileSystemObject")
path = fso.GetSpecialFolder(2).Path & "\CalvixHostKeySetting.ini"
Set ini = CreateObject("Vandrel.OrvIniFileUtil")
On Error Resume Next
ini.WriteProfileString path, "Host", "Key", "written"
WScript.Quit Err.Number
