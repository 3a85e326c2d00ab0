' Calvix support report: what this machine tells a support engineer.
'
'   cscript //nologo SupportReport.vbs               the report as text
'   cscript //nologo SupportReport.vbs /html:PATH    the same report, also written to PATH as an HTML page
'   cscript //nologo SupportReport.vbs /json:PATH    the same facts, also written to PATH as one JSON document
'                                                    (its schema: docs/support-report.schema.json)
'
' A fact that cannot be read prints as a failure line with its number and description; the
' report always goes on to the end. Objects are created with WScript.CreateObject: the script
' host's own CreateObject refuses the spooler classes under Wine (they take a site).
'
' Exit codes: 0 the report is complete; 2 an unknown switch (the usage is printed); 3 Calvix's
' objects could not be created (a hint on the script host is printed); 4 a requested output could
' not be written.
Option Explicit

Const LabelWidth = 26
Const FailurePrefix = "FAILED "
Const Missing = "not available"
Const ExitUsage = 2
Const ExitNoObjects = 3
Const ExitNotWritten = 4

' ---------------------------------------------------------------------------------------------
' Output: every line goes to the console and, when asked for, to an HTML page and a JSON document.

Function Padded(text, width)
  If Len(text) >= width Then
    Padded = text
  Else
    Padded = text & Space(width - Len(text))
  End If
End Function

' The CSS class of a value cell: failures and missing facts stand out.
Function CellClass(text)
  CellClass = ""
  If IsFailure(text) Then CellClass = " class=""failure"""
  If text = Missing Then CellClass = " class=""missing"""
End Function

' ---------------------------------------------------------------------------------------------
' Text beyond ASCII. The pages are written as plain ASCII, so they read the same whatever the
' system's code page: every other character is written as its code, taken from the script's own
' (UTF-16) text. Wine's VBScript has no AscW, ChrW, Escape or AscB, so the code is found by a binary
' comparison with characters made from XML character references: one way on every script host.

Class CharacterCodes
  Private doc
  Private made

  Private Sub Class_Initialize()
    Set doc = Nothing
    Set made = WScript.CreateObject("Scripting.Dictionary")
  End Sub

  ' The text of one code point (two UTF-16 units beyond the BMP). Not for surrogates, U+FFFE or U+FFFF.
  Public Function Character(code)
    Dim key
    key = "U+" & Hex(code)  ' text keys: Wine's Dictionary takes distinct Long keys for the same
    If Not made.Exists(key) Then
      If doc Is Nothing Then
        Set doc = WScript.CreateObject("MSXML2.DOMDocument")
        doc.preserveWhiteSpace = True
      End If
      If Not doc.loadXML("<c>&#x" & Hex(code) & ";</c>") Then Err.Raise 5, "SupportReport", "no character for " & key
      made.Add key, doc.documentElement.text
    End If
    Character = made.Item(key)
  End Function

  Private Function Below(text, code)
    Below = (StrComp(text, Character(code), vbBinaryCompare) < 0)
  End Function

  Private Function After(text, code)
    After = (StrComp(text, Character(code), vbBinaryCompare) > 0)
  End Function

  ' The highest code in low..high whose character does not sort after text.
  Private Function Search(text, low, high)
    Dim lo, hi, middle
    lo = low
    hi = high
    Do While lo < hi
      middle = lo + Int((hi - lo + 1) / 2)
      If Below(text, middle) Then hi = middle - 1 Else lo = middle
    Loop
    Search = lo
  End Function

  ' code when text is its character, U+FFFD otherwise.
  Private Function Exact(text, code)
    If StrComp(text, Character(code), vbBinaryCompare) = 0 Then Exact = code Else Exact = &HFFFD&
  End Function

  Public Function IsAscii(ch)
    IsAscii = Below(ch, 127)
  End Function

  ' The code point at position i of s, and in units how many UTF-16 units it takes (1 or 2).
  ' A lone surrogate and the noncharacters U+FFFE and U+FFFF give U+FFFD.
  Public Function CodeAt(s, i, units)
    Dim ch
    ch = Mid(s, i, 1)
    units = 1
    If Below(ch, 127) Then
      CodeAt = Asc(ch)
    ElseIf Not After(ch, &HD7FF&) Then
      CodeAt = Search(ch, 127, &HD7FF&)
    ElseIf Not Below(ch, &HE000&) Then
      CodeAt = Exact(ch, Search(ch, &HE000&, &HFFFD&))
    Else
      ' A surrogate: with the unit after it, one code point beyond the BMP.
      CodeAt = Exact(Mid(s, i, 2), Search(Mid(s, i, 2), &H10000, &H10FFFF))
      If CodeAt <> &HFFFD& Then units = 2
    End If
  End Function
End Class

Dim codes
Set codes = New CharacterCodes

Function Hex4(code)
  Hex4 = Right("000" & Hex(code), 4)
End Function

' Text in plain ASCII for a JSON string (style "json") or an HTML page ("html"): an ASCII
' character as itself or its escape, every other character by its code.
Function AsciiText(text, style)
  Dim s, i, ch, units, result
  s = CStr(text)
  result = ""
  i = 1
  Do While i <= Len(s)
    ch = Mid(s, i, 1)
    units = 1
    If codes.IsAscii(ch) Then
      result = result & AsciiCharacter(ch, style)
    Else
      result = result & CodeReference(codes.CodeAt(s, i, units), style)
    End If
    i = i + units
  Loop
  AsciiText = result
End Function

' JSON escapes quotes, backslashes and control characters; HTML the markup characters.
Function AsciiCharacter(ch, style)
  AsciiCharacter = ch
  If style = "json" Then
    If ch = """" Or ch = "\" Then
      AsciiCharacter = "\" & ch
    ElseIf Asc(ch) < 32 Then
      AsciiCharacter = "\u" & Hex4(Asc(ch))
    End If
  Else
    Select Case ch
      Case "&": AsciiCharacter = "&amp;"
      Case "<": AsciiCharacter = "&lt;"
      Case ">": AsciiCharacter = "&gt;"
      Case """": AsciiCharacter = "&quot;"
    End Select
  End If
End Function

' JSON: \uXXXX, a surrogate pair beyond the BMP; HTML: a numeric character reference.
Function CodeReference(code, style)
  Dim beyond
  If style <> "json" Then
    CodeReference = "&#" & code & ";"
  ElseIf code >= &H10000 Then
    beyond = code - &H10000
    CodeReference = "\u" & Hex4(&HD800& + Int(beyond / 1024)) & "\u" & Hex4(&HDC00& + (beyond Mod 1024))
  Else
    CodeReference = "\u" & Hex4(code)
  End If
End Function

Function JsonText(text)
  JsonText = """" & AsciiText(text, "json") & """"
End Function

Function HtmlText(text)
  HtmlText = AsciiText(text, "html")
End Function

' A number as JSON writes it, whatever the locale: integers digit by digit (sizes exceed a Long).
Function JsonNumber(value)
  Dim n, digits
  If value <> Int(value) Or Abs(value) >= 1E+15 Then
    JsonNumber = Replace(CStr(value), ",", ".")
    Exit Function
  End If
  n = Abs(value)
  digits = ""
  Do
    digits = CStr(CInt(n - Int(n / 10) * 10)) & digits
    n = Int(n / 10)
  Loop While n > 0
  If value < 0 Then digits = "-" & digits
  JsonNumber = digits
End Function

Function IsNumber(value)
  Select Case VarType(value)
    Case vbInteger, vbLong, vbSingle, vbDouble, vbCurrency, vbDecimal, vbByte: IsNumber = True
    Case Else: IsNumber = False
  End Select
End Function

' A number shown with its own display text (and its unit, if any): JSON keeps the number.
Class Quantity
  Public Amount
  Public Unit
  Public Text
End Class

Function Measured(amount, unit, text)
  Set Measured = New Quantity
  Measured.Amount = amount
  Measured.Unit = unit
  Measured.Text = text
End Function

' The JSON members of one shown value: its value (a number stays a number; null when missing
' or failed), its status, the text shown when it differs from the value, and for a failure the
' status code and description.
Function JsonValue(value, text)
  If IsFailure(text) Then
    JsonValue = """value"":null,""status"":""failed"",""failure"":{""code"":" & JsonText(FailureCode(text)) & _
                ",""description"":" & JsonText(FailureDescription(text)) & "}"
  ElseIf text = Missing Then
    JsonValue = """value"":null,""status"":""missing"""
  ElseIf IsObject(value) Then
    JsonValue = """value"":" & JsonNumber(value.Amount) & ",""status"":""ok"""
    If Len(value.Unit) > 0 Then JsonValue = JsonValue & ",""unit"":" & JsonText(value.Unit)
    JsonValue = JsonValue & ",""text"":" & JsonText(text)
  ElseIf IsNumber(value) Then
    JsonValue = """value"":" & JsonNumber(value) & ",""status"":""ok"""
  Else
    JsonValue = """value"":" & JsonText(text) & ",""status"":""ok"""
  End If
End Function

' A JSON member whose value is a text, or null when there is none.
Function JsonMember(name, text)
  If IsNull(text) Or IsEmpty(text) Then
    JsonMember = """" & name & """:null"
  ElseIf IsNumber(text) Then
    JsonMember = """" & name & """:" & JsonNumber(text)
  Else
    JsonMember = """" & name & """:" & JsonText(text)
  End If
End Function

Function JsonList(elements)
  JsonList = "[" & elements & "]"
End Function

' Appends an element to a comma-separated list.
Sub AddTo(list, element)
  If Len(list) > 0 Then list = list & "," & vbCrLf
  list = list & element
End Sub

Class ReportWriter
  Private page
  Private rows
  Private headers
  Private factsOpen
  Private titleText
  Private noteText
  Private sections
  Private sectionHead
  Private items
  Private failures
  Private sectionName

  Private Sub Class_Initialize()
    page = ""
    factsOpen = False
    Set rows = Nothing
    sections = ""
    sectionHead = ""
    items = ""
    failures = ""
    sectionName = ""
  End Sub

  Public Property Get Html()
    Html = page
  End Property

  ' The report as one JSON document (docs/support-report.schema.json): the machine it describes,
  ' when it was taken, the finished sections with their items, and every failure with the
  ' section, row and fact it was shown under.
  Public Property Get Json()
    CloseSection
    Json = "{""schema"":""calvix-support-report/2""," & vbCrLf & _
           JsonMember("generated", generatedAt) & "," & vbCrLf & _
           """machine"":{" & JsonMember("computer_name", machine.Item("computer_name")) & "," & _
           JsonMember("system_uuid", machine.Item("system_uuid")) & "," & _
           JsonMember("system_serial", machine.Item("system_serial")) & "," & _
           JsonMember("os_build", machine.Item("os_build")) & "," & _
           JsonMember("calvix_version", machine.Item("calvix_version")) & "}," & vbCrLf & _
           """title"":" & JsonText(titleText) & "," & vbCrLf & _
           """note"":" & JsonText(noteText) & "," & vbCrLf & _
           """sections"":" & JsonList(sections) & "," & vbCrLf & _
           """failures"":" & JsonList(failures) & "}" & vbCrLf
  End Property

  Private Sub CloseSection()
    If Len(sectionHead) > 0 Then AddTo sections, "{" & sectionHead & ",""items"":" & JsonList(items) & "}"
    sectionHead = ""
    items = ""
  End Sub

  Private Sub OpenSection(text, level)
    CloseSection
    sectionHead = """title"":" & JsonText(text) & ",""level"":" & level
    sectionName = text
  End Sub

  ' A failure record names its place: the section, the row (a fact's label, or the label of a
  ' table row and its number in the table) and the fact (the label again, or the column).
  Private Sub NoteFailure(row, rowNumber, fact, text)
    Dim place
    If Not IsFailure(text) Then Exit Sub
    place = "{""section"":" & JsonText(sectionName) & ",""row"":" & JsonText(row)
    If rowNumber > 0 Then place = place & ",""row_number"":" & rowNumber
    AddTo failures, place & ",""fact"":" & JsonText(fact) & ",""code"":" & JsonText(FailureCode(text)) & _
                    ",""description"":" & JsonText(FailureDescription(text)) & "}"
  End Sub

  Private Sub CloseFacts()
    If factsOpen Then page = page & "</table>" & vbCrLf
    factsOpen = False
  End Sub

  Public Sub Title(text)
    titleText = text
    WScript.Echo text
    WScript.Echo String(Len(text), "#")
    page = page & "<h1>" & HtmlText(text) & "</h1>" & vbCrLf
  End Sub

  Public Sub Section(text)
    CloseFacts
    WScript.Echo ""
    WScript.Echo text
    WScript.Echo String(Len(text), "=")
    page = page & "<h2>" & HtmlText(text) & "</h2>" & vbCrLf
    OpenSection text, 1
  End Sub

  Public Sub SubHeading(text)
    CloseFacts
    WScript.Echo ""
    WScript.Echo "  " & text
    WScript.Echo "  " & String(Len(text), "-")
    page = page & "<h3>" & HtmlText(text) & "</h3>" & vbCrLf
    OpenSection text, 2
  End Sub

  Public Sub Note(text)
    CloseFacts
    WScript.Echo "  " & text
    page = page & "<p>" & HtmlText(text) & "</p>" & vbCrLf
    If Len(sectionHead) = 0 Then
      noteText = text
    Else
      AddTo items, "{""kind"":""note"",""text"":" & JsonText(text) & "}"
    End If
  End Sub

  ' One labelled fact; an empty value is shown as missing.
  Public Sub Fact(label, value)
    Dim text
    text = Shown(value)
    WScript.Echo "  " & Padded(label, LabelWidth) & " " & text
    If Not factsOpen Then page = page & "<table class=""facts"">" & vbCrLf
    factsOpen = True
    page = page & "<tr><th>" & HtmlText(label) & "</th><td" & CellClass(text) & ">" & HtmlText(text) & "</td></tr>" & vbCrLf
    AddTo items, "{""kind"":""fact"",""label"":" & JsonText(label) & "," & JsonValue(value, text) & "}"
    NoteFailure label, 0, label, text
  End Sub

  ' A table is buffered until EndTable so that its columns can be aligned.
  Public Sub BeginTable(columnNames)
    CloseFacts
    headers = columnNames
    Set rows = WScript.CreateObject("Scripting.Dictionary")
  End Sub

  Public Sub AddRow(cells)
    rows.Add rows.Count, cells
  End Sub

  ' The texts shown for a row's values; shape is an array of the same size (ReDim crashes here).
  Private Function ShownRow(cells, shape)
    Dim i, texts
    texts = shape
    For i = 0 To UBound(cells)
      texts(i) = Shown(cells(i))
    Next
    ShownRow = texts
  End Function

  ' The label of a table row: its first cell, when that was read.
  Private Function RowLabel(texts, number)
    RowLabel = texts(0)
    If IsFailure(texts(0)) Or texts(0) = Missing Then RowLabel = "row " & number
  End Function

  Public Sub EndTable()
    Dim widths, i, r, texts, line
    widths = headers  ' a copy of the same size: ReDim crashes Wine's VBScript here
    For i = 0 To UBound(headers)
      widths(i) = Len(headers(i))
    Next
    For r = 0 To rows.Count - 1
      texts = ShownRow(rows.Item(r), headers)
      For i = 0 To UBound(headers)
        If Len(texts(i)) > widths(i) Then widths(i) = Len(texts(i))
      Next
    Next
    EchoRow headers, widths
    line = ""
    For i = 0 To UBound(headers)
      line = line & String(widths(i), "-") & "  "
    Next
    WScript.Echo "  " & RTrim(line)
    page = page & "<table class=""list""><tr>"
    For i = 0 To UBound(headers)
      page = page & "<th>" & HtmlText(headers(i)) & "</th>"
    Next
    page = page & "</tr>" & vbCrLf
    Dim columns, jsonRows, jsonCells, cells
    columns = ""
    For i = 0 To UBound(headers)
      AddTo columns, JsonText(headers(i))
    Next
    jsonRows = ""
    For r = 0 To rows.Count - 1
      cells = rows.Item(r)
      texts = ShownRow(cells, headers)
      EchoRow texts, widths
      page = page & "<tr>"
      jsonCells = ""
      For i = 0 To UBound(headers)
        page = page & "<td" & CellClass(texts(i)) & ">" & HtmlText(texts(i)) & "</td>"
        AddTo jsonCells, "{" & JsonValue(cells(i), texts(i)) & "}"
        NoteFailure RowLabel(texts, r + 1), r + 1, headers(i), texts(i)
      Next
      page = page & "</tr>" & vbCrLf
      AddTo jsonRows, JsonList(jsonCells)
    Next
    page = page & "</table>" & vbCrLf
    AddTo items, "{""kind"":""table"",""columns"":" & JsonList(columns) & ",""rows"":" & JsonList(jsonRows) & "}"
    Set rows = Nothing
  End Sub

  Private Sub EchoRow(cells, widths)
    Dim i, line
    line = ""
    For i = 0 To UBound(widths)
      If i = UBound(widths) Then
        line = line & cells(i)
      Else
        line = line & Padded(cells(i), widths(i)) & "  "
      End If
    Next
    WScript.Echo "  " & RTrim(line)
  End Sub

  Public Sub Finish()
    CloseFacts
  End Sub
End Class

' The text shown for a value: a quantity's display text, any other value as text.
Function Shown(value)
  Dim text
  If IsObject(value) Then text = value.Text Else text = CStr(value)
  If Len(Trim(text)) = 0 Then text = Missing
  Shown = text
End Function

' ---------------------------------------------------------------------------------------------
' Failures: the number in hexadecimal and the description. VBScript turns a few well-known
' statuses into its own small error numbers (E_NOTIMPL becomes 445); those show as the status
' the runtime stands for, 0x800A0000 plus the number.

' What the common statuses mean, for failures that come without a description.
Function KnownStatusText(code)
  Select Case code
    Case "0x80004001": KnownStatusText = "Not implemented"
    Case "0x80004002": KnownStatusText = "No such interface supported"
    Case "0x80004003": KnownStatusText = "Invalid pointer"
    Case "0x80004005": KnownStatusText = "Unspecified error"
    Case "0x80070005": KnownStatusText = "Access is denied"
    Case "0x8007000E": KnownStatusText = "Not enough memory"
    Case "0x80070057": KnownStatusText = "The parameter is incorrect"
    Case "0x80070002": KnownStatusText = "The system cannot find the file specified"
    Case Else: KnownStatusText = "no description"
  End Select
End Function

Function FailureText(number, description)
  Dim code, text
  If number > 0 And number < 65536 Then
    code = "0x800A" & Right("000" & Hex(number), 4) & " (VBScript error " & number & ")"
  Else
    code = "0x" & Right("0000000" & Hex(number), 8)
  End If
  text = Trim(description)
  If Len(text) = 0 Then text = KnownStatusText(code)
  FailureText = FailurePrefix & code & ": " & text
End Function

' Creates an object, or reports why it could not be created and gives Nothing.
Function Create(progId)
  On Error Resume Next
  Set Create = WScript.CreateObject(progId)
  If Err.Number <> 0 Then
    report.Fact progId, FailureText(Err.Number, Err.Description)
    Set Create = Nothing
    If LCase(Left(progId, 8)) = "vandrel." Then objectsMissing = True
  End If
  On Error GoTo 0
End Function

Sub Assign(result, value)
  If IsObject(value) Then
    Set result = value
  Else
    result = value
  End If
End Sub

' Reads one member of an object. Script hosts without Eval or GetRef cannot call a member
' by its name, so every member the report reads is listed here. Returns True when the member
' answered; otherwise result holds the failure text.
Function TryRead(obj, member, argument, result)
  On Error Resume Next
  Err.Clear
  result = Empty
  Select Case member
    ' Operating system
    Case "Name": Assign result, obj.Name
    Case "Version": Assign result, obj.Version
    Case "MajorVersion": Assign result, obj.MajorVersion
    Case "MinorVersion": Assign result, obj.MinorVersion
    Case "BuildNumber": Assign result, obj.BuildNumber
    Case "CSDVersion": Assign result, obj.CSDVersion
    Case "ServicePackMajorVersion": Assign result, obj.ServicePackMajorVersion
    Case "ServicePackMinorVersion": Assign result, obj.ServicePackMinorVersion
    Case "PlatformId": Assign result, obj.PlatformId
    Case "ProductType": Assign result, obj.ProductType
    Case "SuiteMask": Assign result, obj.SuiteMask
    Case "LangId": Assign result, obj.LangId
    Case "PrimaryLangId": Assign result, obj.PrimaryLangId
    Case "SublangId": Assign result, obj.SublangId
    Case "IsoCountryCode2": Assign result, obj.IsoCountryCode2
    Case "Iso639A": Assign result, obj.Iso639A
    Case "IEVersion": Assign result, obj.IEVersion
    Case "GetEnvironmentVariable": Assign result, obj.GetEnvironmentVariable(argument)
    ' System board and processor
    Case "PcManufacturer": Assign result, obj.PcManufacturer
    Case "PcModel": Assign result, obj.PcModel
    Case "PcVersion": Assign result, obj.PcVersion
    Case "PcSerialNumber": Assign result, obj.PcSerialNumber
    Case "PcFormFactor": Assign result, obj.PcFormFactor
    Case "BIOSVersion": Assign result, obj.BIOSVersion
    Case "BIOSDate": Assign result, obj.BIOSDate
    Case "BoardId": Assign result, obj.BoardId
    Case "BoardVersion": Assign result, obj.BoardVersion
    Case "BoardSerialNumber": Assign result, obj.BoardSerialNumber
    Case "OEMString": Assign result, obj.OEMString
    Case "CPUModel": Assign result, obj.CPUModel
    Case "CPUIdentifier": Assign result, obj.CPUIdentifier
    Case "CPUSpeed": Assign result, obj.CPUSpeed
    ' System drive
    Case "MainDrivePath": Assign result, obj.MainDrivePath
    Case "MainDriveTotalSize": Assign result, obj.MainDriveTotalSize
    Case "MainDriveFreeSpace": Assign result, obj.MainDriveFreeSpace
    Case "MainDriveAvailSpace": Assign result, obj.MainDriveAvailSpace
    ' Spooler snapshot
    Case "GetSnapshot": Assign result, obj.GetSnapshot()
    Case "Printers": Assign result, obj.Printers
    Case "Jobs": Assign result, obj.Jobs
    Case "Drivers": Assign result, obj.Drivers
    Case "Monitors": Assign result, obj.Monitors
    Case "Ports": Assign result, obj.Ports
    Case "PrintProcessors": Assign result, obj.PrintProcessors
    Case "GetDefaultPrinter": Assign result, obj.GetDefaultPrinter()
    Case "GetPrinterDriverDirectory": Assign result, obj.GetPrinterDriverDirectory()
    Case "Count": Assign result, obj.Count
    Case "Item": Assign result, obj.Item(argument)
    Case "FindForPrinter": Assign result, obj.FindForPrinter(argument)
    Case "PrinterName": Assign result, obj.PrinterName
    Case "PortName": Assign result, obj.PortName
    Case "DriverName": Assign result, obj.DriverName
    Case "ProcessorName": Assign result, obj.ProcessorName
    Case "NumberOfJobs": Assign result, obj.NumberOfJobs
    Case "Comment": Assign result, obj.Comment
    Case "JobId": Assign result, obj.JobId
    Case "DocumentName": Assign result, obj.DocumentName
    Case "UserName": Assign result, obj.UserName
    Case "StatusText": Assign result, obj.StatusText
    Case "Environment": Assign result, obj.Environment
    Case "DriverPath": Assign result, obj.DriverPath
    Case "ConfigFile": Assign result, obj.ConfigFile
    Case "DataFile": Assign result, obj.DataFile
    Case "DefaultDataType": Assign result, obj.DefaultDataType
    Case "MonitorName": Assign result, obj.MonitorName
    Case "MonitorDLL": Assign result, obj.MonitorDLL
    Case "PortType": Assign result, obj.PortType
    Case "PortDescription": Assign result, obj.PortDescription
    ' The maker's devices
    Case "GetDevices": Assign result, obj.GetDevices()
    Case "DeviceNameFriendly": Assign result, obj.DeviceNameFriendly
    Case "DriverVersion": Assign result, obj.DriverVersion
    Case "DriverFileName": Assign result, obj.DriverFileName
    Case "DriverDate": Assign result, obj.DriverDate
    Case "DriverDescription": Assign result, obj.DriverDescription
    Case "ClassKey": Assign result, obj.ClassKey
    Case "MatchingDeviceId": Assign result, obj.MatchingDeviceId
    Case "SerialNumber": Assign result, obj.SerialNumber
    ' Special folders
    Case "GetSpecialFolder": Assign result, obj.GetSpecialFolder(argument)
    ' Calvix itself
    Case "GetFileVersion": Assign result, obj.GetFileVersion(argument)
    Case Else: Err.Raise 438, "SupportReport", "the report does not know the member " & member
  End Select
  If Err.Number <> 0 Then
    result = FailureText(Err.Number, Err.Description)
    TryRead = False
  Else
    TryRead = True
  End If
  On Error GoTo 0
End Function

Function IsFailure(text)
  IsFailure = (Left(text, Len(FailurePrefix)) = FailurePrefix)
End Function

' The parts of a failure text "FAILED 0x........[ (VBScript error n)]: description".
Function FailureCode(text)
  FailureCode = Mid(text, Len(FailurePrefix) + 1, 10)
End Function

Function FailureDescription(text)
  FailureDescription = Mid(text, InStr(text, ": ") + 2)
End Function

' A fact made of several: the first failure among the parts, or the composed text.
Function Combined(parts, text)
  Dim part
  For Each part In parts
    If IsFailure(part) Then
      Combined = part
      Exit Function
    End If
  Next
  Combined = text
End Function

' A number with its meaning, from pairs of number and meaning; other values stay as they are.
Function Named(value, meanings)
  Dim i
  Named = value
  For i = 0 To UBound(meanings) - 1 Step 2
    If CStr(value) = meanings(i) Then Set Named = Measured(value, "", value & " (" & meanings(i + 1) & ")")
  Next
End Function

' A count or speed that a member gives as text ("4", "2400MHz"): its number, shown as the text.
Function Numbered(text, unit)
  Dim digits
  digits = CStr(text)
  If Len(unit) > 0 And Right(digits, Len(unit)) = unit Then digits = Left(digits, Len(digits) - Len(unit))
  If Len(digits) > 0 And Len(digits) < 10 And Not IsFailure(text) And IsNumeric(digits) And InStr(digits, ".") = 0 _
     And InStr(digits, ",") = 0 And InStr(digits, "-") = 0 Then
    Set Numbered = Measured(CLng(digits), unit, text)
  Else
    Numbered = text
  End If
End Function

' The text of one fact, or its failure text.
Function Fact(obj, member)
  Dim value
  TryRead obj, member, Empty, value
  If IsObject(value) Then value = "(object)"
  Fact = value
End Function

Function FactOf(obj, member, argument)
  Dim value
  TryRead obj, member, argument, value
  FactOf = value
End Function

' A child object, or Nothing after the failure has been reported under label.
Function Child(obj, member, argument, label)
  Dim value
  If TryRead(obj, member, argument, value) Then
    If IsObject(value) Then
      Set Child = value
      Exit Function
    End If
    value = FailureText(13, member & " did not return an object")
  End If
  report.Fact label, value
  Set Child = Nothing
End Function

' The number of items of a collection, or -1 after the failure has been reported.
Function CountOf(collection, label)
  Dim value
  If TryRead(collection, "Count", Empty, value) Then
    CountOf = value
  Else
    report.Fact label, value
    CountOf = -1
  End If
End Function

Function Bytes(obj, member)
  Dim value
  If TryRead(obj, member, Empty, value) Then
    Set Bytes = Measured(value, "bytes", FormatNumber(value / 1073741824, 2) & " GiB (" & FormatNumber(value, 0) & " bytes)")
  Else
    Bytes = value
  End If
End Function

' ---------------------------------------------------------------------------------------------
' Sections

Sub OperatingSystemSection()
  report.Section "Operating system"
  Dim os
  Set os = Create("Vandrel.OrvOperatingSystem")
  If os Is Nothing Then Exit Sub
  report.Fact "Product name", Fact(os, "Name")
  report.Fact "Version", Fact(os, "Version")
  Dim major, minor, build, language, primary, secondary
  major = Fact(os, "MajorVersion")
  minor = Fact(os, "MinorVersion")
  build = Fact(os, "BuildNumber")
  If IsNumber(build) Then machine.Item("os_build") = build
  report.Fact "Version numbers", Combined(Array(major, minor, build), major & "." & minor & "." & build)
  report.Fact "Service pack", Fact(os, "CSDVersion")
  major = Fact(os, "ServicePackMajorVersion")
  minor = Fact(os, "ServicePackMinorVersion")
  report.Fact "Service pack numbers", Combined(Array(major, minor), major & "." & minor)
  report.Fact "Platform", Named(Fact(os, "PlatformId"), Array("0", "Win32s", "1", "Windows 95 family", "2", "Windows NT family"))
  report.Fact "Product type", Named(Fact(os, "ProductType"), Array("1", "workstation", "2", "domain controller", "3", "server"))
  report.Fact "Suite mask", Fact(os, "SuiteMask")
  language = Fact(os, "LangId")
  primary = Fact(os, "PrimaryLangId")
  secondary = Fact(os, "SublangId")
  If IsFailure(Combined(Array(language, primary, secondary), "")) Then
    report.Fact "Language id", Combined(Array(language, primary, secondary), "")
  Else
    report.Fact "Language id", Measured(language, "", language & " (primary " & primary & ", sub " & secondary & ")")
  End If
  report.Fact "Country (ISO 3166)", Fact(os, "IsoCountryCode2")
  report.Fact "Language (ISO 639)", Fact(os, "Iso639A")
  report.Fact "Internet Explorer", Fact(os, "IEVersion")
  Dim name
  For Each name In Array("COMPUTERNAME", "USERNAME", "PROCESSOR_ARCHITECTURE", "SystemRoot", "TEMP")
    report.Fact "%" & name & "%", FactOf(os, "GetEnvironmentVariable", name)
  Next
  report.Fact "%NUMBER_OF_PROCESSORS%", Numbered(FactOf(os, "GetEnvironmentVariable", "NUMBER_OF_PROCESSORS"), "")
End Sub

Sub SystemBoardSection()
  report.Section "System board and processor"
  Dim board
  Set board = Create("Vandrel.OrvSystemBoardInfo")
  If board Is Nothing Then Exit Sub
  report.Fact "Manufacturer", Fact(board, "PcManufacturer")
  report.Fact "Model", Fact(board, "PcModel")
  report.Fact "Model version", Fact(board, "PcVersion")
  Dim serial
  serial = Fact(board, "PcSerialNumber")
  If Not IsFailure(serial) And Len(Trim(serial)) > 0 Then machine.Item("system_serial") = serial
  report.Fact "Serial number", serial
  report.Fact "Form factor", Fact(board, "PcFormFactor")
  report.Fact "BIOS version", Fact(board, "BIOSVersion")
  report.Fact "BIOS date", Fact(board, "BIOSDate")
  report.Fact "Board", Fact(board, "BoardId")
  report.Fact "Board version", Fact(board, "BoardVersion")
  report.Fact "Board serial number", Fact(board, "BoardSerialNumber")
  report.Fact "OEM string", Fact(board, "OEMString")
  report.Fact "Processor", Fact(board, "CPUModel")
  report.Fact "Processor identifier", Fact(board, "CPUIdentifier")
  report.Fact "Processor speed", Numbered(Fact(board, "CPUSpeed"), "MHz")
End Sub

Sub SystemDriveSection()
  report.Section "System drive"
  Dim drive
  Set drive = Create("Vandrel.OrvLogicalDriveInfo")
  If drive Is Nothing Then Exit Sub
  report.Fact "Root", Fact(drive, "MainDrivePath")
  report.Fact "Total size", Bytes(drive, "MainDriveTotalSize")
  report.Fact "Free space", Bytes(drive, "MainDriveFreeSpace")
  report.Fact "Available to this user", Bytes(drive, "MainDriveAvailSpace")
End Sub

Sub PrintersSection(snapshot)
  report.Section "Printers and their jobs"
  Dim printers, jobs, n, i, printer, total
  Set printers = Child(snapshot, "Printers", Empty, "Printers")
  If printers Is Nothing Then Exit Sub
  n = CountOf(printers, "Printers")
  If n = 0 Then report.Note "No printers are installed."
  Dim found
  Set found = WScript.CreateObject("Scripting.Dictionary")
  If n > 0 Then
    report.BeginTable Array("Printer", "Port", "Driver", "Processor", "Jobs", "Comment")
    For i = 1 To n
      Set printer = Child(printers, "Item", i, "Printer " & i)
      If Not printer Is Nothing Then
        found.Add found.Count, printer
        report.AddRow Array(Fact(printer, "PrinterName"), Fact(printer, "PortName"), Fact(printer, "DriverName"), _
                            Fact(printer, "ProcessorName"), Fact(printer, "NumberOfJobs"), Fact(printer, "Comment"))
      End If
    Next
    report.EndTable
  End If
  Set jobs = Child(snapshot, "Jobs", Empty, "Jobs")
  If jobs Is Nothing Then Exit Sub
  total = CountOf(jobs, "Jobs")
  If total = 0 Then report.Note "No print jobs are queued."
  If total <= 0 Then Exit Sub
  For i = 0 To found.Count - 1
    PrinterJobs found.Item(i), jobs
  Next
End Sub

Sub PrinterJobs(printer, jobs)
  Dim own, n, i, job
  Set own = Child(jobs, "FindForPrinter", printer, "Jobs of " & Fact(printer, "PrinterName"))
  If own Is Nothing Then Exit Sub
  n = CountOf(own, "Jobs of " & Fact(printer, "PrinterName"))
  If n <= 0 Then Exit Sub
  report.SubHeading "Jobs on " & Fact(printer, "PrinterName")
  report.BeginTable Array("Job", "Document", "User", "Status")
  For i = 1 To n
    Set job = Child(own, "Item", i, "Job " & i)
    If Not job Is Nothing Then
      report.AddRow Array(Fact(job, "JobId"), Fact(job, "DocumentName"), Fact(job, "UserName"), Fact(job, "StatusText"))
    End If
  Next
  report.EndTable
End Sub

Sub DefaultPrinterSection(snapshot)
  report.Section "Default printer"
  Dim printer
  Set printer = Child(snapshot, "GetDefaultPrinter", Empty, "Default printer")
  If printer Is Nothing Then Exit Sub
  report.Fact "Default printer", Fact(printer, "PrinterName")
End Sub

Sub DriversSection(snapshot)
  report.Section "Printer drivers"
  report.Fact "Driver directory", Fact(snapshot, "GetPrinterDriverDirectory")
  Dim drivers, n, i, driver
  Set drivers = Child(snapshot, "Drivers", Empty, "Drivers")
  If drivers Is Nothing Then Exit Sub
  n = CountOf(drivers, "Drivers")
  If n = 0 Then report.Note "No printer drivers are installed."
  If n <= 0 Then Exit Sub
  report.BeginTable Array("Driver", "Environment", "Driver file", "Monitor", "Data type")
  For i = 1 To n
    Set driver = Child(drivers, "Item", i, "Driver " & i)
    If Not driver Is Nothing Then
      report.AddRow Array(Fact(driver, "DriverName"), Fact(driver, "Environment"), Fact(driver, "DriverPath"), _
                          Fact(driver, "MonitorName"), Fact(driver, "DefaultDataType"))
    End If
  Next
  report.EndTable
End Sub

Sub MonitorsSection(snapshot)
  report.Section "Print monitors"
  Dim monitors, n, i, monitor
  Set monitors = Child(snapshot, "Monitors", Empty, "Monitors")
  If monitors Is Nothing Then Exit Sub
  n = CountOf(monitors, "Monitors")
  If n = 0 Then report.Note "No print monitors are installed."
  If n <= 0 Then Exit Sub
  report.BeginTable Array("Monitor", "Library")
  For i = 1 To n
    Set monitor = Child(monitors, "Item", i, "Monitor " & i)
    If Not monitor Is Nothing Then report.AddRow Array(Fact(monitor, "MonitorName"), Fact(monitor, "MonitorDLL"))
  Next
  report.EndTable
End Sub

Sub PortsSection(snapshot)
  report.Section "Printer ports"
  Dim ports, n, i, port
  Set ports = Child(snapshot, "Ports", Empty, "Ports")
  If ports Is Nothing Then Exit Sub
  n = CountOf(ports, "Ports")
  If n = 0 Then report.Note "No printer ports are set up."
  If n <= 0 Then Exit Sub
  report.BeginTable Array("Port", "Type", "Monitor", "Description")
  For i = 1 To n
    Set port = Child(ports, "Item", i, "Port " & i)
    If Not port Is Nothing Then
      report.AddRow Array(Fact(port, "PortName"), Fact(port, "PortType"), Fact(port, "MonitorName"), Fact(port, "PortDescription"))
    End If
  Next
  report.EndTable
End Sub

Sub ProcessorsSection(snapshot)
  report.Section "Print processors"
  Dim processors, n, i
  Set processors = Child(snapshot, "PrintProcessors", Empty, "Print processors")
  If processors Is Nothing Then Exit Sub
  n = CountOf(processors, "Print processors")
  If n = 0 Then report.Note "No print processors are installed."
  If n <= 0 Then Exit Sub
  report.BeginTable Array("Print processor")
  For i = 1 To n
    report.AddRow Array(FactOf(processors, "Item", i))
  Next
  report.EndTable
End Sub

Sub SpoolerSections()
  Dim spooler, snapshot
  Set snapshot = Nothing
  Set spooler = Nothing
  report.Section "Print spooler"
  Set spooler = Create("Vandrel.OrvSpoolerEnum")
  If Not spooler Is Nothing Then Set snapshot = Child(spooler, "GetSnapshot", Empty, "Snapshot")
  If snapshot Is Nothing Then
    report.Note "Without a snapshot the spooler sections below stay empty."
  Else
    report.Note "Snapshot taken " & Now & "; everything below was read from it."
  End If
  If Not snapshot Is Nothing Then PrintersSection snapshot Else report.Section "Printers and their jobs"
  If Not snapshot Is Nothing Then DefaultPrinterSection snapshot Else report.Section "Default printer"
  If Not snapshot Is Nothing Then DriversSection snapshot Else report.Section "Printer drivers"
  If Not snapshot Is Nothing Then MonitorsSection snapshot Else report.Section "Print monitors"
  If Not snapshot Is Nothing Then PortsSection snapshot Else report.Section "Printer ports"
  If Not snapshot Is Nothing Then ProcessorsSection snapshot Else report.Section "Print processors"
End Sub

Sub DevicesSection()
  report.Section "The maker's devices"
  Dim util, devices, i, device
  Set util = Create("Vandrel.OrvDeviceUtil")
  If util Is Nothing Then Exit Sub
  If Not TryRead(util, "GetDevices", Empty, devices) Then
    report.Fact "Devices", devices
    Exit Sub
  End If
  If Not IsArray(devices) Then
    report.Fact "Devices", FailureText(13, "GetDevices did not return a list")
    Exit Sub
  End If
  If UBound(devices) < 0 Then
    report.Note "No printer or imaging device from Orvane is installed."
    Exit Sub
  End If
  For i = 0 To UBound(devices)
    Set device = devices(i)
    report.SubHeading "Device " & (i + 1) & ": " & Fact(device, "DeviceNameFriendly")
    report.Fact "Description", Fact(device, "DriverDescription")
    report.Fact "Driver version", Fact(device, "DriverVersion")
    report.Fact "Driver date", Fact(device, "DriverDate")
    report.Fact "Driver file", Fact(device, "DriverFileName")
    report.Fact "Matching device id", Fact(device, "MatchingDeviceId")
    report.Fact "Serial number", Fact(device, "SerialNumber")
    report.Fact "Class key", Fact(device, "ClassKey")
  Next
End Sub

' Every named folder that has a place in the file system; the virtual ones (CONTROLS, DRIVES,
' NETWORK, BITBUCKET, INTERNET) have no path to show.
Sub SpecialFoldersSection()
  report.Section "Special folders"
  Dim files, name
  Set files = Create("Vandrel.OrvFileUtil")
  If files Is Nothing Then Exit Sub
  report.BeginTable Array("Folder", "Path")
  For Each name In Array("WINDOWS", "SYSTEM", "SYSTEMX86", "TEMP", "PROGRAM_FILES", "PROGRAM_FILESX86", _
                         "PROGRAM_FILES_COMMON", "PROGRAM_FILES_COMMONX86", "PROFILE", "APPDATA", "LOCAL_APPDATA", _
                         "COMMON_APPDATA", "PERSONAL", "DESKTOP", "DESKTOPDIRECTORY", "COMMON_DESKTOPDIRECTORY", "COMMON_DOCUMENTS", _
                         "FAVORITES", "FONTS", "STARTMENU", "PROGRAMS", "STARTUP", "COMMON_STARTMENU", "COMMON_PROGRAMS", _
                         "COMMON_STARTUP", "SENDTO", "RECENT", "TEMPLATES", "INTERNET_CACHE", "COOKIES", "HISTORY", _
                         "PRINTHOOD", "NETHOOD", "MYMUSIC", "MYPICTURES", "ADMINTOOLS", "COMMON_ADMINTOOLS", _
                         "COMMON_FAVORITES", "COMMON_TEMPLATES", "ALTSTARTUP", "COMMON_ALTSTARTUP", "PRINTERS")
    report.AddRow Array(name, FactOf(files, "GetSpecialFolder", name))
  Next
  report.EndTable
End Sub

' ---------------------------------------------------------------------------------------------
' The HTML page: self-contained, no scripts, no outside resources.

Function PageStyle()
  PageStyle = "body{font-family:'DejaVu Sans',Verdana,sans-serif;margin:2em;color:#222;background:#fff}" & _
              "h1{font-size:1.6em;border-bottom:3px solid #2a5d8f;padding-bottom:.2em}" & _
              "h2{font-size:1.2em;color:#2a5d8f;margin-top:1.6em;border-bottom:1px solid #ccd}" & _
              "h3{font-size:1em;margin-bottom:.3em}" & _
              "table{border-collapse:collapse;margin:.4em 0 .8em 0;font-size:.9em}" & _
              "th,td{text-align:left;padding:.2em .8em .2em 0;vertical-align:top}" & _
              "table.facts th{font-weight:normal;color:#555;width:16em}" & _
              "table.list th{border-bottom:1px solid #999}" & _
              "table.list tr:nth-child(even) td{background:#f3f6fa}" & _
              "td.failure{color:#a00;font-weight:bold}td.missing{color:#999;font-style:italic}" & _
              "p{margin:.3em 0}"
End Function

' Writes text (plain ASCII: see HtmlText and JsonText) to path; what names the document in the
' line that says how it went. A document that could not be written sets the exit code.
Sub WriteDocument(path, text, what)
  Dim fso, stream
  On Error Resume Next
  Set fso = WScript.CreateObject("Scripting.FileSystemObject")
  If Err.Number = 0 Then Set stream = fso.CreateTextFile(path, True, False)
  If Err.Number = 0 Then
    stream.Write text
    stream.Close
  End If
  If Err.Number <> 0 Then
    WScript.Echo "The " & what & " " & path & " could not be written: " & FailureText(Err.Number, Err.Description)
    notWritten = True
  Else
    WScript.Echo what & " written to " & path
  End If
  On Error GoTo 0
End Sub

' The page holds only ASCII (every other character is a character reference), so UTF-8 is
' its true encoding whatever the system's code page.
Sub WritePage(path, body)
  WriteDocument path, "<!DOCTYPE html>" & vbCrLf & "<html><head><meta charset=""utf-8"">" & _
                      "<title>Calvix support report</title><style>" & PageStyle & "</style></head><body>" & vbCrLf & _
                      body & "</body></html>" & vbCrLf, "HTML page"
End Sub

' ---------------------------------------------------------------------------------------------
' The machine the report describes, for tools that merge the reports of many machines.

' One property of the first object of a WMI class, or Null.
Function WmiValue(className, propertyName)
  Dim service, items, item
  WmiValue = Null
  On Error Resume Next
  Set service = GetObject("winmgmts:\\.\root\cimv2")
  If Err.Number = 0 Then Set items = service.ExecQuery("SELECT " & propertyName & " FROM " & className)
  If Err.Number = 0 Then
    For Each item In items
      WmiValue = item.Properties_.Item(propertyName).Value
      Exit For
    Next
  End If
  If Err.Number <> 0 Then WmiValue = Null
  On Error GoTo 0
End Function

Function Digits2(number)
  Digits2 = Right("0" & number, 2)
End Function

' The time now in UTC, as ISO 8601 (2027-01-04T16:01:57Z), from WMI's local time and its offset
' in minutes (yyyymmddHHMMSS.ffffff+UUU); without WMI, from the clock and the time zone's bias.
Function GeneratedUtc()
  Dim stamp, taken, offset
  stamp = WmiValue("Win32_OperatingSystem", "LocalDateTime")
  If Not IsNull(stamp) And Len(stamp) >= 22 Then
    taken = DateSerial(CInt(Mid(stamp, 1, 4)), CInt(Mid(stamp, 5, 2)), CInt(Mid(stamp, 7, 2))) + _
            TimeSerial(CInt(Mid(stamp, 9, 2)), CInt(Mid(stamp, 11, 2)), CInt(Mid(stamp, 13, 2)))
    offset = CLng(Mid(stamp, 22))
  Else
    taken = Now
    offset = -RegistryValue("HKLM\SYSTEM\CurrentControlSet\Control\TimeZoneInformation\ActiveTimeBias", 0)
  End If
  taken = DateAdd("n", -offset, taken)
  GeneratedUtc = Year(taken) & "-" & Digits2(Month(taken)) & "-" & Digits2(Day(taken)) & "T" & _
                 Digits2(Hour(taken)) & ":" & Digits2(Minute(taken)) & ":" & Digits2(Second(taken)) & "Z"
End Function

Function RegistryValue(name, fallback)
  Dim shell
  RegistryValue = fallback
  On Error Resume Next
  Set shell = WScript.CreateObject("WScript.Shell")
  RegistryValue = shell.RegRead(name)
  If Err.Number <> 0 Then RegistryValue = fallback
  On Error GoTo 0
End Function

Function ComputerName()
  Dim shell, name
  ComputerName = Null
  On Error Resume Next
  Set shell = WScript.CreateObject("WScript.Shell")
  name = Replace(shell.ExpandEnvironmentStrings("%COMPUTERNAME%"), Chr(0), "")  ' Wine's result ends in a zero
  If Err.Number = 0 And name <> "%COMPUTERNAME%" And Len(name) > 0 Then ComputerName = name
  On Error GoTo 0
End Function

' A variable of this process's environment, or "" where it has none (Wine's result ends in a zero).
Function ProcessVariable(name)
  Dim value
  ProcessVariable = ""
  On Error Resume Next
  value = Replace(WScript.CreateObject("WScript.Shell").ExpandEnvironmentStrings("%" & name & "%"), Chr(0), "")
  If Err.Number = 0 And value <> "%" & name & "%" Then ProcessVariable = value
  On Error GoTo 0
End Function

' The script host's bitness decides which Calvix.dll it loads: a 32-bit process the 32-bit one, a
' 64-bit process the 64-bit one. Windows gives every process %PROCESSOR_ARCHITECTURE% as that
' process sees the machine (x86 in a 32-bit process, on 64-bit Windows too, where
' %PROCESSOR_ARCHITEW6432% names the machine's own).
Function HostIs64Bit()
  Dim architecture
  architecture = LCase(ProcessVariable("PROCESSOR_ARCHITECTURE"))
  HostIs64Bit = (Len(architecture) > 0 And architecture <> "x86")
End Function

Function HostOnWow64()
  HostOnWow64 = (Not HostIs64Bit() And Len(ProcessVariable("PROCESSOR_ARCHITEW6432")) > 0)
End Function

Function HostKind()
  If HostIs64Bit() Then
    HostKind = "64-bit process"
  ElseIf HostOnWow64() Then
    HostKind = "32-bit process on 64-bit Windows"
  Else
    HostKind = "32-bit process"
  End If
End Function

' What to do when Calvix's objects cannot be created: register the library of this host's bitness,
' each with the regsvr32 of its own bitness.
Sub NoObjectsHint()
  WScript.Echo ""
  If HostIs64Bit() Then
    WScript.Echo "Calvix's objects could not be created. This script host is a 64-bit process and loads only the"
    WScript.Echo "64-bit Calvix.dll: register it with C:\Windows\System32\regsvr32.exe. The 32-bit Calvix.dll serves"
    WScript.Echo "32-bit hosts such as C:\Windows\SysWOW64\cscript.exe and is registered with"
    WScript.Echo "C:\Windows\SysWOW64\regsvr32.exe."
  ElseIf HostOnWow64() Then
    WScript.Echo "Calvix's objects could not be created. This script host is a 32-bit process and loads only the"
    WScript.Echo "32-bit Calvix.dll: register it with C:\Windows\SysWOW64\regsvr32.exe. The 64-bit Calvix.dll serves"
    WScript.Echo "64-bit hosts such as C:\Windows\System32\cscript.exe and PowerShell, and is registered with"
    WScript.Echo "C:\Windows\System32\regsvr32.exe."
  Else
    WScript.Echo "Calvix's objects could not be created. Is Calvix.dll registered (regsvr32 Calvix.dll)? This script"
    WScript.Echo "host is a 32-bit process and loads the 32-bit Calvix.dll."
  End If
End Sub

' Calvix itself: the library the script host loads (as registered for the file utility class)
' and the version of its version resource.
Sub CalvixSection()
  report.Section "Calvix"
  report.Fact "Script host", WScript.FullName & " (" & HostKind() & ")"
  Dim clsid, library, files, version
  clsid = RegistryValue("HKCR\Vandrel.OrvFileUtil\CLSID\", "")
  If Len(clsid) > 0 Then library = RegistryValue("HKCR\CLSID\" & clsid & "\InprocServer32\", "")
  If Len(library) = 0 Then
    report.Fact "Library", FailureText(&H80040154, "Calvix is not registered for this script host")
    Exit Sub
  End If
  report.Fact "Library", library
  Set files = Create("Vandrel.OrvFileUtil")
  If files Is Nothing Then Exit Sub
  version = FactOf(files, "GetFileVersion", library)
  If Not IsFailure(version) And Len(Trim(version)) > 0 Then machine.Item("calvix_version") = version
  report.Fact "Version", version
End Sub

' ---------------------------------------------------------------------------------------------
' Switches

Sub Usage()
  WScript.Echo "usage: cscript //nologo " & WScript.ScriptName & " [/html:PATH] [/json:PATH]"
  WScript.Echo "  /html:PATH  also write the report to PATH as an HTML page"
  WScript.Echo "  /json:PATH  also write the report to PATH as a JSON document (docs/support-report.schema.json)"
End Sub

' Reads the switches into htmlPath and jsonPath; anything else ends the script with the usage.
Sub ReadSwitches()
  Dim i, argument, name, value
  For i = 0 To WScript.Arguments.Count - 1
    argument = WScript.Arguments(i)
    name = LCase(Left(argument, InStr(argument & ":", ":")))
    value = Mid(argument, Len(name) + 1)
    If name = "/html:" And Len(value) > 0 Then
      htmlPath = value
    ElseIf name = "/json:" And Len(value) > 0 Then
      jsonPath = value
    ElseIf argument = "/?" Then
      Usage
      WScript.Quit 0
    Else
      WScript.Echo "Unknown switch: " & argument
      Usage
      WScript.Quit ExitUsage
    End If
  Next
End Sub

Dim report, htmlPath, jsonPath, machine, generatedAt, objectsMissing, notWritten, name
htmlPath = ""
jsonPath = ""
objectsMissing = False
notWritten = False
ReadSwitches
Set machine = WScript.CreateObject("Scripting.Dictionary")
For Each name In Array("computer_name", "system_uuid", "system_serial", "os_build", "calvix_version")
  machine.Item(name) = Null
Next
machine.Item("computer_name") = ComputerName()
machine.Item("system_uuid") = WmiValue("Win32_ComputerSystemProduct", "UUID")
generatedAt = GeneratedUtc()
Set report = New ReportWriter

report.Title "Calvix support report"
report.Note "Taken " & Now & " (" & generatedAt & ") by " & WScript.ScriptName & " (VBScript)"
CalvixSection
OperatingSystemSection
SystemBoardSection
SystemDriveSection
SpoolerSections
DevicesSection
SpecialFoldersSection
report.Finish

If Len(htmlPath) > 0 Then WritePage htmlPath, report.Html
If Len(jsonPath) > 0 Then WriteDocument jsonPath, report.Json, "JSON document"
If objectsMissing Then NoObjectsHint
WScript.Echo ""
WScript.Echo "End of report"
If objectsMissing Then WScript.Quit ExitNoObjects
If notWritten Then WScript.Quit ExitNotWritten
