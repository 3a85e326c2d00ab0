' Sorts its file names and tells what it would do with them:
'   ParseOptions.vbs [/out:file] [/v] name...
Option Explicit

' The texts of a collection in alphabetical order, in any case.
Function Sorted(collection)
  Dim list, count, i, j, swap
  count = collection.Count
  ReDim list(count - 1)
  i = 0
  For Each swap In collection
    list(i) = swap
    i = i + 1
  Next
  For i = 0 To count - 2
    For j = i + 1 To count - 1
      If StrComp(list(j), list(i), vbTextCompare) < 0 Then
        swap = list(i) : list(i) = list(j) : list(j) = swap
      End If
    Next
  Next
  Sorted = list
End Function

Dim args, names, count, i, outFile, verbose
Set args = WScript.Arguments
If args.Count = 0 Then
  args.ShowUsage
  WScript.Echo "no names given"
  WScript.Quit 2
End If

' Every argument as it came, then the plain ones apart from the options.
WScript.Echo "arguments:", args.Count
For i = 0 To args.Count - 1
  WScript.Echo " ", i, args(i)
Next

names = Sorted(args.Unnamed)
count = UBound(names) + 1
outFile = "con"
If args.Named.Exists("out") Then outFile = args.Named("out")
verbose = args.Named.Exists("v")
WScript.Echo "options:", args.Named.Count, "out=" & outFile, "verbose=" & verbose
For i = 0 To count - 1
  If verbose Then WScript.Echo "  name", i + 1, "of", count & ":", names(i) Else WScript.Echo names(i)
Next
WScript.Quit count
