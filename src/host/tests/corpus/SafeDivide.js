// Parses its numbers with errors handled, throws one of its own, then lets one through.
function parse(text) {
  var value = parseInt(text, 10);
  if (isNaN(value)) throw new Error("not a number: " + text);
  return value;
}

var inputs = ["12", "x", "7"], sum = 0;
for (var i = 0; i < inputs.length; i++) {
  try {
    sum += parse(inputs[i]);
  } catch (e) {
    WScript.Echo("skipped: " + e.message);
  } finally {
    WScript.Echo("looked at " + inputs[i]);
  }
}
WScript.Echo("sum: " + sum);

try {
  var nothing = null;
  nothing.go();
} catch (e) {
  WScript.Echo("caught: " + (e instanceof TypeError) + " " + (e.number & 0xFFFF));
}

try {
  new ActiveXObject("No.Such.Class");
} catch (e) {
  WScript.Echo("no class: " + (e.number & 0xFFFF));
}

WScript.Echo("now unhandled");
parse("y");
WScript.Echo("not reached");
