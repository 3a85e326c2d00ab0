// JScript sees the gate's refusal as the status itself, 0x80070005, with the record's text as
// the error's description. GateLocked.vbs calls every
// extended member; this one shows the engine's view on a few of each class.
// Not called here: WriteProfileString, WriteIniFromXml, DeleteRegPath, RemovePrinter, AddPrinter
var passed = 0, failed = 0;
WScript.Echo("plan: 11");

function check(condition, what) {
  if (condition) {
    passed++;
  } else {
    failed++;
    WScript.Echo("FAIL: " + what);
  }
}

function hex(n) { return "0x" + (n >>> 0).toString(16); }

function expectRefused(call, what) {
  try {
    call();
    check(false, what + " ran");
  } catch (e) {
    check((e.number >>> 0) == 0x80070005, what + " is refused with 0x80070005, got " + hex(e.number));
    var told = what + " changes the machine and runs only under the trusted host (calvixhost.exe)";
    check(e.description == told, what + ": description " + e.description);
  }
}

var fso = new ActiveXObject("Scripting.FileSystemObject");
var textPath = fso.GetSpecialFolder(2).Path + "\\CalvixGateScript.js.txt";
var files = new ActiveXObject("Vandrel.OrvFileUtil");
var reg = new ActiveXObject("Vandrel.OrvRegUtil");
var spooler = new ActiveXObject("Vandrel.OrvSpoolerEnum");
var regBase = "HKCU\\Software\\Vandrel\\CalvixGateScriptJs\\";

expectRefused(function () { files.WriteTextFile(textPath, "written"); }, "WriteTextFile");
expectRefused(function () { reg.WriteValue(regBase + "Written", 1); }, "WriteValue");
expectRefused(function () { reg.CreateKey(regBase + "Created\\"); }, "CreateKey");
expectRefused(function () { spooler.SetDefaultPrinter("Calvix Gate Script Printer"); }, "SetDefaultPrinter");
expectRefused(function () { spooler.ClearPrintQueue("Calvix Gate Script Printer"); }, "ClearPrintQueue");
check(!fso.FileExists(textPath), "no text file was written");

WScript.Echo(passed + " passed, " + failed + " failed");
WScript.Quit(failed);
