// A check whose own expression throws inside a try whose catch checks nothing: the script
// counts one check of the two it plans. The runner must refuse it.
var passed = 0, failed = 0;
WScript.Echo("plan: 2");

function check(condition, what) {
  if (condition) {
    passed++;
  } else {
    failed++;
    WScript.Echo("FAIL: " + what);
  }
}

var items = ["a"];
check(items.length == 1, "one item");
try {
  check(items.missing.member == "b", "the member of a missing item");
} catch (e) {
}

WScript.Echo(passed + " passed, " + failed + " failed");
WScript.Quit(failed);
