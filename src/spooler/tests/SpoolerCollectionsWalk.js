// new Enumerator over every collection of a spooler snapshot of the private prefix, as JScript
// under cscript walks it: the engine asks each collection for its enumerator, and the walk
// must give Item(1) to Item(Count) in that order. The test printers come from AddTestPrinters;
// Wine's spooler lists no jobs, so the jobs walk is an empty one.
var passed = 0, failed = 0;
WScript.Echo("plan: 35");

function check(condition, what) {
  if (condition) {
    passed++;
  } else {
    failed++;
    WScript.Echo("FAIL: " + what);
  }
}

function hex(number) {
  return "0x" + ((number >>> 0).toString(16));
}

function walked(collection) {
  var entries = [];
  for (var e = new Enumerator(collection); !e.atEnd(); e.moveNext()) entries.push(e.item());
  return entries;
}

// Three checks per collection, all outside the try: a walk that throws still counts them.
function checkWalk(name, collection) {
  var entries = null, error = 0;
  try {
    entries = walked(collection);
  } catch (e) {
    error = e.number;
  }
  check(entries !== null, name + ": new Enumerator walks it, got " + hex(error));
  if (entries === null) entries = [];
  var count = collection.Count;
  check(entries.length == count, name + ": walked " + entries.length + " entries of its " + count);
  var inOrder = entries.length == count;
  for (var i = 1; inOrder && i <= count; i++) inOrder = entries[i - 1] === collection.Item(i);
  check(inOrder, name + ": the walk gives Item(1) to Item(Count) in order");
}

var spooler = WScript.CreateObject("Vandrel.OrvSpoolerEnum");
var snapshot = spooler.GetSnapshot();

checkWalk("Printers", snapshot.Printers);
checkWalk("Jobs", snapshot.Jobs);
checkWalk("Drivers", snapshot.Drivers);
checkWalk("Monitors", snapshot.Monitors);
checkWalk("Ports", snapshot.Ports);
checkWalk("PrintProcessors", snapshot.PrintProcessors);

// Walks that show something: the prefix's printers, port monitor, ports and processors.
check(snapshot.Printers.Count >= 3, "the test printers are listed, got " + snapshot.Printers.Count);
check(snapshot.Monitors.Count >= 1, "a port monitor is listed, got " + snapshot.Monitors.Count);
check(snapshot.Ports.Count >= 1, "ports are listed, got " + snapshot.Ports.Count);
check(snapshot.PrintProcessors.Count >= 1, "print processors are listed, got " + snapshot.PrintProcessors.Count);

// Collections made by a filter, and one made through its ProgID, walk the same way.
var lptMonitor = snapshot.Ports.Find("LPT1:").MonitorName;
checkWalk("Ports for " + lptMonitor, snapshot.Ports.FindForMonitor(lptMonitor));
checkWalk("Drivers for " + lptMonitor, snapshot.Drivers.FindForMonitor(lptMonitor));
checkWalk("Jobs of Calvix Test Laser", snapshot.Jobs.FindForPrinter("Calvix Test Laser"));
checkWalk("a new OrvPrintersCollection", WScript.CreateObject("Vandrel.OrvPrintersCollection"));

// Two enumerators at once over one collection: each keeps its own position.
var pairs = 0;
try {
  for (var outer = new Enumerator(snapshot.Printers); !outer.atEnd(); outer.moveNext()) {
    for (var inner = new Enumerator(snapshot.Printers); !inner.atEnd(); inner.moveNext()) pairs++;
  }
} catch (e) {
  pairs = -1;
}
var printerCount = snapshot.Printers.Count;
check(pairs == printerCount * printerCount, "nested walks give Count squared pairs, got " + pairs);

WScript.Echo(passed + " passed, " + failed + " failed");
WScript.Quit(failed);
