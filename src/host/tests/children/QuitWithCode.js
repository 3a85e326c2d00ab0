// Run by HostBasics.js: a Quit inside try ends the script all the same.
WScript.Echo("text", 12, true, "end");
try {
  WScript.Quit(WScript.Arguments(0));
} catch (e) {
  WScript.Echo("caught " + e.number);
}
WScript.Echo("after Quit");
