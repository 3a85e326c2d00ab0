// Adds up its numbers, in a unit of its option:
//   ParseOptions.js [/unit:text] [/round] number...
var args = WScript.Arguments;
if (args.length == 0) {
  args.ShowUsage();
  WScript.Echo("no numbers given");
  WScript.Quit(2);
}

WScript.Echo("arguments: " + args.length);
for (var i = 0; i < args.length; i++) WScript.Echo("  " + i + " " + args(i));

var named = args.Named, total = 0, unit = named.Exists("unit") ? named.Item("unit") : "units";
for (var e = new Enumerator(args.Unnamed); !e.atEnd(); e.moveNext()) {
  var value = parseFloat(e.item());
  if (isNaN(value)) WScript.Echo("not a number: " + e.item());
  else total += value;
}
if (named.Exists("round")) total = Math.round(total);
WScript.Echo("options: " + named.length + ", numbers: " + args.Unnamed.length);
WScript.Echo("total: " + total + " " + unit);
WScript.Quit(args.Unnamed.length);
