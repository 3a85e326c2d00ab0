// A sound test script: its plan, its checks (one of them in a catch), its completion line.
// The runner must pass it.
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
  items.missing.member = 1;
  check(false, "a member of nothing was set");
} catch (e) {
  check(e instanceof TypeError, "a member of nothing is a type error, got " + e);
}

WScript.Echo(passed + " passed, " + failed + " failed");
WScript.Quit(failed);
