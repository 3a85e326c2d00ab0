// The members of CscriptMembers.vbs as a JScript reaches them (the engine calls a property with
// arguments, and assigns, its own way). Run by check-dropin.sh with the arguments
// /out:file.txt /verbose plain "two words" and two lines on standard input.
var passed = 0, failed = 0;
WScript.Echo("plan: 17");
function check(condition, what) {
  if (condition) {
    passed++;
  } else {
    failed++;
    WScript.Echo("FAIL: " + what);
  }
}
// The error number a call raises, 0 when it raises none.
function errorOf(call) {
  try {
    call();
    return 0;
  } catch (e) {
    return e.number;
  }
}

var args = WScript.Arguments;
check(args.Named("out") == "file.txt", "Arguments.Named(\"out\"), got " + args.Named("out"));
check(args.Named.Item("OUT") == "file.txt", "Named.Item(\"OUT\")");
check(args.Named.Exists("verbose") && !args.Named.Exists("plain"), "Named.Exists");
check(args.Named.length == 2 && args.Named.Count() == 2, "Named.length and Count");
check(args.Unnamed(0) == "plain", "Arguments.Unnamed(0), got " + args.Unnamed(0));
check(args.Unnamed.Item(1) == "two words", "Unnamed.Item(1)");
check(args.Unnamed.length == 2 && args.Unnamed.Count() == 2, "Unnamed.length and Count");
var names = [];
for (var e = new Enumerator(args.Named); !e.atEnd(); e.moveNext()) names.push(e.item());
check(names.join(";") == "out;verbose", "an Enumerator over the names, got " + names.join(";"));
check(errorOf(function () { args.ShowUsage(); }) == 0, "ShowUsage() raises nothing");

check(typeof WScript.BuildVersion == "number" && WScript.BuildVersion > 0, "BuildVersion, got " + WScript.BuildVersion);
check(WScript.Path.charAt(WScript.Path.length - 1) != "\\", "Path ends without a backslash, got " + WScript.Path);
check(WScript.Timeout === 0, "Timeout is 0 without //T, got " + WScript.Timeout);
WScript.Timeout = 600;
check(WScript.Timeout === 600, "Timeout reads what was written, got " + WScript.Timeout);
check(errorOf(function () { WScript.Timeout = -1; }) == 0x80070057 - 0x100000000, "a negative Timeout is E_INVALIDARG");
WScript.Timeout = 0;

var input = WScript.StdIn;
check(input.Line == 1 && input.Column == 1, "StdIn starts at 1.1, got " + input.Line + "." + input.Column);
input.Read(3);
check(input.Line == 1 && input.Column == 4, "after Read(3) 1.4, got " + input.Line + "." + input.Column);
input.SkipLine();
check(input.Line == 2 && input.Column == 1, "after SkipLine 2.1, got " + input.Line + "." + input.Column);
WScript.Echo(passed + " passed, " + failed + " failed");
