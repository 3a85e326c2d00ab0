// Run by calvixhost: the events of OrvSpoolerEnum reach the script's own functions, named by
// the prefix given to WScript.CreateObject. Every event comes as oncomplete: a number is
// progress, an object the finished snapshot.
var passed = 0, failed = 0;
WScript.Echo("plan: 6");

function check(condition, what) {
  if (condition) {
    passed++;
  } else {
    failed++;
    WScript.Echo("FAILED: " + what);
  }
}

var progress = [];
var snapshots = 0;
var printerCount = -1;

function Spooler_oncomplete(value) {
  if (typeof value == "object") {
    snapshots++;
    printerCount = value.Printers.Count;
  } else {
    progress.push(value);
  }
}

function Spooler_onprogress(value) {
  check(false, "onprogress is never raised");
}

var allProgress = "0,15,29,44,58,72,86,100";
var spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum", "Spooler_");
spooler.GetSnapshotAsync();
while (snapshots == 0) WScript.Sleep(20);
check(progress.join(",") == allProgress, "asynchronous progress: " + progress.join(","));
check(snapshots == 1, "one snapshot, got " + snapshots);
check(printerCount >= 3, "the snapshot lists the test printers, got " + printerCount);

// Two runs of one object: each raises its own progress and its own snapshot.
progress = [];
snapshots = 0;
spooler.GetSnapshotAsync();
spooler.GetSnapshotAsync();
while (snapshots < 2) WScript.Sleep(20);
check(progress.length == 16, "two runs, sixteen progress events, got " + progress.length);

// The synchronous snapshot raises its progress inside the call, and no object.
progress = [];
var snapshot = spooler.GetSnapshot();
check(progress.join(",") == allProgress, "synchronous progress: " + progress.join(","));
check(snapshots == 2, "no snapshot event from GetSnapshot, got " + snapshots);

WScript.Echo(passed + " passed, " + failed + " failed");
WScript.Quit(failed);
