// The WScript object of calvixhost as a JScript sees it. Run with the arguments
// "first" and "two words".
var passed = 0, failed = 0;
WScript.Echo("plan: 13");

function check(condition, what) {
  if (condition) {
    passed++;
  } else {
    failed++;
    WScript.Echo("FAIL: " + what);
  }
}

var fso = new ActiveXObject("Scripting.FileSystemObject");
var shell = new ActiveXObject("WScript.Shell");
var here = fso.GetParentFolderName(WScript.ScriptFullName);
var outPath = fso.GetSpecialFolder(2).Path + "\\CalvixHostChild.js.txt";
var outText = "";

function runChild(name, args) {
  if (fso.FileExists(outPath)) fso.DeleteFile(outPath);
  var command = "cmd /c \"\"" + WScript.FullName + "\" \"" + here + "\\children\\" + name + "\" " + args +
                " > \"" + outPath + "\" 2>&1\"";
  var code = shell.Run(command, 0, true);
  outText = "";
  if (fso.FileExists(outPath)) {
    var stream = fso.OpenTextFile(outPath);
    if (!stream.AtEndOfStream) outText = stream.ReadAll();
    stream.Close();
  }
  return code;
}

var args = WScript.Arguments;
check(args.length == 2, "two arguments, got " + args.length);
check(args.Count() == 2, "Count() is the count");
check(WScript.Arguments(0) == "first", "Arguments(0), got " + WScript.Arguments(0));
check(args.Item(1) == "two words", "an argument with a space stays one");
var seen = "";
for (var e = new Enumerator(args); !e.atEnd(); e.moveNext()) seen += "[" + e.item() + "]";
check(seen == "[first][two words]", "an Enumerator walks the arguments, got " + seen);
check(WScript.ScriptName == "HostBasics.js", "ScriptName, got " + WScript.ScriptName);
check(fso.FileExists(WScript.ScriptFullName), "ScriptFullName is the file");
WScript.Sleep(1);

var crlf = "\r\n";
check(runChild("QuitWithCode.js", "7") == 7, "the exit code is Quit's, even from inside try");
check(outText == "text 12 -1 end" + crlf, "the child's output, got [" + outText + "]");
check(runChild("RuntimeError.js", "") == 1, "an uncaught exception exits 1");
check(outText.indexOf("before" + crlf) == 0, "the script ran up to the throw, got [" + outText + "]");
check(outText.indexOf("RuntimeError.js(3, ") > 0, "the error names the script and line, got [" + outText + "]");
check(outText.indexOf("thrown by the script") > 0, "the error has the thrown message");

WScript.Echo(passed + " passed, " + failed + " failed");
WScript.Quit(failed);
