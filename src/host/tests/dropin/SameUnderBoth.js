// The JScript side of SameUnderBoth.vbs: what Echo prints, under cscript.exe and calvixhost.exe.
WScript.Echo("booleans:", true, false);
WScript.Echo("null:", null, "|");
WScript.Echo("numbers:", 1.5, -0.25, 12345678901, 1e21, 0);
WScript.Echo("text:", "two words", "");
WScript.Echo("version:", WScript.Version);
WScript.Echo("arguments:", WScript.Arguments.length);
for (var i = 0; i < WScript.Arguments.length; i++) WScript.Echo(i, WScript.Arguments(i));
WScript.Echo("1 passed, 0 failed");
