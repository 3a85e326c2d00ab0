// Under calvixhost JScript sees each extended member's own status, never the gate's 0x80070005.
// HostGate.vbs runs the others; one or two of each class show the engine's view.
// Not called here: WriteIniFromXml, WriteValue, CreateKey, SetDefaultPrinter, RemovePrinter, AddPrinter
var passed = 0, failed = 0;
WScript.Echo("plan: 7");

function check(condition, what) {
  if (condition) {
    passed++;
  } else {
    failed++;
    WScript.Echo("FAIL: " + what);
  }
}

function hex(n) { return "0x" + (n >>> 0).toString(16); }

// The member's status: 0 when it succeeded. What it changed is checked apart, whatever it
// answered, so a member that fails without refusing or succeeds without doing anything is caught.
function statusOf(call) {
  try {
    call();
    return 0;
  } catch (e) {
    return e.number >>> 0;
  }
}

// The member got past the gate (it may have failed on its own).
function notRefused(call, what) {
  var status = statusOf(call);
  check(status != 0x80070005, what + " is not refused, got " + hex(status));
  return status;
}

function succeeded(call, what) {
  var status = statusOf(call);
  check(status == 0, what + " succeeds, got " + hex(status));
}

// Never throws, so that a check on a missing entry runs and fails.
function iniText(path, section, entry) {
  try {
    return ini.GetProfileString(path, section, entry);
  } catch (e) {
    return "(missing)";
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

succeeded(function () { ini.WriteProfileString(iniPath, "Host", "Key", "js"); }, "WriteProfileString");
check(iniText(iniPath, "Host", "Key") == "js", "the INI entry was written");
succeeded(function () { files.WriteTextFile(textPath, "js"); }, "WriteTextFile");
check(fso.FileExists(textPath), "the text file was written");
notRefused(function () { reg.DeleteRegPath("HKCU\\Software\\Vandrel\\CalvixHostScriptJs\\Absent\\"); }, "DeleteRegPath");
notRefused(function () { spooler.ClearPrintQueue("Calvix Host Script Printer (absent)"); }, "ClearPrintQueue");
succeeded(function () { ini.GetProfileString(iniPath, "Host", "Key"); }, "GetProfileString");

if (fso.FileExists(iniPath)) fso.DeleteFile(iniPath);
if (fso.FileExists(textPath)) fso.DeleteFile(textPath);
WScript.Echo(passed + " passed, " + failed + " failed");
WScript.Quit(failed);
