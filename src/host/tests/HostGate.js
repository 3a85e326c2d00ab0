// Under calvixhost JScript sees each extended member's own status, never the gate's 0x80070005.
var passed = 0, failed = 0;

function check(condition, what) {
  if (condition) {
    passed++;
  } else {
    failed++;
    WScript.Echo("FAIL: " + what);
  }
}

function hex(n) { return "0x" + (n >>> 0).toString(16); }

// True when the member ran without failing; its failure other than the gate's is fine.
function ran(call, what) {
  try {
    call();
    return true;
  } catch (e) {
    check((e.number >>> 0) != 0x80070005, what + " is not refused, got " + hex(e.number));
    return false;
  }
}

var fso = new ActiveXObject("Scripting.FileSystemObject");
var temp = fso.GetSpecialFolder(2).Path;
var iniPath = temp + "\\CalvixHostScript.js.ini";
var textPath = temp + "\\CalvixHostScript.js.txt";
if (fso.FileExists(iniPath)) fso.DeleteFile(iniPath);
if (fso.FileExists(textPath)) fso.DeleteFile(textPath);
var ini = new ActiveXObject("Vandrel.OrvIniFileUtil");
var files = new ActiveXObject("Vandrel.OrvFileUtil");
var reg = new ActiveXObject("Vandrel.OrvRegUtil");
var spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum");

if (ran(function () { ini.WriteProfileString(iniPath, "Host", "Key", "js"); }, "WriteProfileString"))
  check(ini.GetProfileString(iniPath, "Host", "Key") == "js", "the INI entry was written");
if (ran(function () { files.WriteTextFile(textPath, "js"); }, "WriteTextFile"))
  check(fso.FileExists(textPath), "the text file was written");
ran(function () { reg.DeleteRegPath("HKCU\\Software\\Vandrel\\CalvixHostScriptJs\\Absent\\"); }, "DeleteRegPath");
ran(function () { spooler.ClearPrintQueue("Calvix Host Script Printer (absent)"); }, "ClearPrintQueue");
check(ran(function () { ini.GetProfileString(iniPath, "Host", "Key"); }, "GetProfileString"), "a reading member runs");

if (fso.FileExists(iniPath)) fso.DeleteFile(iniPath);
if (fso.FileExists(textPath)) fso.DeleteFile(textPath);
WScript.Echo(passed + " passed, " + failed + " failed");
WScript.Quit(failed);
