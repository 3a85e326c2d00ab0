' Run by HostKeySetting.vbs: exits with the VBScript error number of an extended member
' (0 when it ran, &H80070005 when the gate refused it: the refusal carries a record, so VBScript
' keeps the status).
Dim fso, ini, path
Set fso = CreateObject("Scripting.FileSystemObject")
path = fso.GetSpecialFolder(2).Path & "\CalvixHostKeySetting.ini"
Set ini = CreateObject("Vandrel.OrvIniFileUtil")
On Error Resume Next
ini.WriteProfileString path, "Host", "Key", "written"
WScript.Quit Err.Number
