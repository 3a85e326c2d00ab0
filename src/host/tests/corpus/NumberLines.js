// Upper-cases standard input a piece at a time and echoes where each piece began.
WScript.Echo("pieces");
var input = WScript.StdIn, pieces = 0;
while (!input.AtEndOfStream) {
  var where = input.Line + "." + input.Column;
  var piece = input.Read(6).replace(/\r?\n/g, "/");
  WScript.StdOut.WriteLine(where + " " + piece.toUpperCase());
  pieces++;
}
WScript.StdErr.WriteLine(pieces + " pieces");
WScript.Quit(pieces);
