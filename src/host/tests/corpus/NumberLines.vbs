' Copies standard input to standard output with line numbers, and tells on standard error
' how many lines it copied. The exit code is that count.
Option Explicit
Dim input, output, text, lines
WScript.Echo "numbering"
Set input = WScript.StdIn
Set output = WScript.StdOut
lines = 0
Do Until input.AtEndOfStream
  text = input.ReadLine
  lines = lines + 1
  output.Write Right("   " & input.Line - 1, 3) & ": "
  output.WriteLine text
Loop
output.WriteBlankLines 1
WScript.StdErr.WriteLine lines & " lines"
WScript.Quit lines
