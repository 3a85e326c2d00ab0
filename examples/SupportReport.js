// Calvix support report in JScript: the same report as SupportReport.vbs.
//
//   cscript //nologo SupportReport.js               the report as text
//   cscript //nologo SupportReport.js /html:PATH    the same report, also written to PATH as an HTML page
//
// A fact that cannot be read prints as a failure line with its number and description; the
// report always goes on to the end. Objects are created with WScript.CreateObject, as in the
// VBScript report (whose own CreateObject cannot create the spooler classes under Wine).
//
// Exit codes: 0 the report is complete; 2 an unknown switch (the usage is printed); 3 Calvix's
// objects could not be created (a hint on the script host is printed); 4 the page could not be
// written.

var LABEL_WIDTH = 26;
var FAILURE_PREFIX = "FAILED ";
var MISSING = "not available";
var EXIT_USAGE = 2, EXIT_NO_OBJECTS = 3, EXIT_NOT_WRITTEN = 4;
var objectsMissing = false;

// ---------------------------------------------------------------------------------------------
// Output: every line goes to the console and, when asked for, to an HTML page.

// HTML text in plain ASCII, so that the page reads the same whatever the system's code page:
// markup characters as entities, every other character beyond ASCII as a numeric character
// reference (a surrogate pair as its one code point, a lone surrogate as U+FFFD).
function htmlText(text) {
  var s = String(text), result = "";
  for (var i = 0; i < s.length; i++) {
    var code = s.charCodeAt(i);
    var ch = s.charAt(i);
    if (ch === "&") result += "&amp;";
    else if (ch === "<") result += "&lt;";
    else if (ch === ">") result += "&gt;";
    else if (ch === '"') result += "&quot;";
    else if (code < 127) result += ch;
    else {
      var next = i + 1 < s.length ? s.charCodeAt(i + 1) : 0;
      if (code >= 0xD800 && code <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
        code = 0x10000 + (code - 0xD800) * 1024 + (next - 0xDC00);
        i++;
      } else if (code >= 0xD800 && code <= 0xDFFF) {
        code = 0xFFFD;
      }
      result += "&#" + code + ";";
    }
  }
  return result;
}

function padded(text, width) {
  while (text.length < width) text += " ";
  return text;
}

function repeated(ch, count) {
  var text = "";
  while (text.length < count) text += ch;
  return text;
}

function isFailure(text) {
  return String(text).indexOf(FAILURE_PREFIX) === 0;
}

function shown(value) {
  var text = (value === null || value === undefined) ? "" : String(value);
  return text.replace(/^\s+|\s+$/g, "").length === 0 ? MISSING : text;
}

function cellClass(text) {
  if (isFailure(text)) return ' class="failure"';
  if (text === MISSING) return ' class="missing"';
  return "";
}

function ReportWriter() {
  var page = [];
  var factsOpen = false;
  var table = null;

  function closeFacts() {
    if (factsOpen) page.push("</table>");
    factsOpen = false;
  }

  this.html = function () { closeFacts(); return page.join("\r\n") + "\r\n"; };

  this.title = function (text) {
    WScript.Echo(text);
    WScript.Echo(repeated("#", text.length));
    page.push("<h1>" + htmlText(text) + "</h1>");
  };

  this.section = function (text) {
    closeFacts();
    WScript.Echo("");
    WScript.Echo(text);
    WScript.Echo(repeated("=", text.length));
    page.push("<h2>" + htmlText(text) + "</h2>");
  };

  this.subHeading = function (text) {
    closeFacts();
    WScript.Echo("");
    WScript.Echo("  " + text);
    WScript.Echo("  " + repeated("-", text.length));
    page.push("<h3>" + htmlText(text) + "</h3>");
  };

  this.note = function (text) {
    closeFacts();
    WScript.Echo("  " + text);
    page.push("<p>" + htmlText(text) + "</p>");
  };

  this.fact = function (label, value) {
    var text = shown(value);
    WScript.Echo("  " + padded(label, LABEL_WIDTH) + " " + text);
    if (!factsOpen) page.push('<table class="facts">');
    factsOpen = true;
    page.push("<tr><th>" + htmlText(label) + "</th><td" + cellClass(text) + ">" + htmlText(text) + "</td></tr>");
  };

  // A table is buffered until endTable so that its columns can be aligned.
  this.beginTable = function (headers) {
    closeFacts();
    table = { headers: headers, rows: [] };
  };

  this.addRow = function (cells) {
    var row = [];
    for (var i = 0; i < cells.length; i++) row.push(shown(cells[i]));
    table.rows.push(row);
  };

  function echoRow(cells, widths) {
    var line = "";
    for (var i = 0; i < widths.length; i++) line += (i === widths.length - 1) ? cells[i] : padded(cells[i], widths[i]) + "  ";
    WScript.Echo("  " + line.replace(/\s+$/, ""));
  }

  this.endTable = function () {
    var headers = table.headers, rows = table.rows, widths = [], i, r, rules = [];
    for (i = 0; i < headers.length; i++) widths.push(headers[i].length);
    for (r = 0; r < rows.length; r++) {
      for (i = 0; i < headers.length; i++) widths[i] = Math.max(widths[i], rows[r][i].length);
    }
    echoRow(headers, widths);
    for (i = 0; i < widths.length; i++) rules.push(repeated("-", widths[i]));
    echoRow(rules, widths);
    var html = '<table class="list"><tr>';
    for (i = 0; i < headers.length; i++) html += "<th>" + htmlText(headers[i]) + "</th>";
    page.push(html + "</tr>");
    for (r = 0; r < rows.length; r++) {
      echoRow(rows[r], widths);
      html = "<tr>";
      for (i = 0; i < headers.length; i++) html += "<td" + cellClass(rows[r][i]) + ">" + htmlText(rows[r][i]) + "</td>";
      page.push(html + "</tr>");
    }
    page.push("</table>");
    table = null;
  };
}

var report = new ReportWriter();

// ---------------------------------------------------------------------------------------------
// Failures: the status in hexadecimal and its description. JScript hands the status over as
// the object returned it (a negative number).

function hex8(number) {
  var text = (number < 0 ? number + 4294967296 : number).toString(16).toUpperCase();
  while (text.length < 8) text = "0" + text;
  return "0x" + text;
}

// What the common statuses mean, for failures that come without a description.
var KNOWN_STATUSES = {
  "0x80004001": "Not implemented", "0x80004002": "No such interface supported", "0x80004003": "Invalid pointer",
  "0x80004005": "Unspecified error", "0x80070005": "Access is denied", "0x8007000E": "Not enough memory",
  "0x80070057": "The parameter is incorrect", "0x80070002": "The system cannot find the file specified"
};

function failureText(error) {
  var code = hex8(error.number);
  var description = String(error.description || error.message || "").replace(/^\s+|\s+$/g, "");
  if (!description.length) description = KNOWN_STATUSES[code] || "no description";
  return FAILURE_PREFIX + code + ": " + description;
}

// Runs read and gives its result, or the failure text when it throws.
function attempt(read) {
  try {
    return { ok: true, value: read() };
  } catch (e) {
    return { ok: false, value: failureText(e) };
  }
}

function fact(read) {
  return attempt(read).value;
}

// A child object, or null after the failure has been reported under label.
function child(read, label) {
  var result = attempt(read);
  if (result.ok && typeof result.value === "object" && result.value !== null) return result.value;
  report.fact(label, result.ok ? FAILURE_PREFIX + hex8(-2147352571) + ": no object was returned" : result.value);
  return null;
}

function create(progId) {
  var result = attempt(function () { return WScript.CreateObject(progId); });
  if (result.ok) return result.value;
  report.fact(progId, result.value);
  if (progId.toLowerCase().indexOf("vandrel.") === 0) objectsMissing = true;
  return null;
}

// The number of items of a collection, or -1 after the failure has been reported.
function countOf(collection, label) {
  var result = attempt(function () { return collection.Count; });
  if (result.ok) return result.value;
  report.fact(label, result.value);
  return -1;
}

// A number with its meaning; other values stay as they are.
function named(value, meanings) {
  return meanings.hasOwnProperty(String(value)) ? value + " (" + meanings[String(value)] + ")" : value;
}

function combined(parts, text) {
  for (var i = 0; i < parts.length; i++) if (isFailure(parts[i])) return parts[i];
  return text;
}

function grouped(number) {
  var digits = Math.round(number).toString(), text = "";
  while (digits.length > 3) {
    text = "," + digits.substr(digits.length - 3) + text;
    digits = digits.substr(0, digits.length - 3);
  }
  return digits + text;
}

function bytes(read) {
  var result = attempt(read);
  if (!result.ok) return result.value;
  return (result.value / 1073741824).toFixed(2) + " GiB (" + grouped(result.value) + " bytes)";
}

// ---------------------------------------------------------------------------------------------
// Sections

// A variable of this process's environment, or "" where it has none (Wine's result ends in a zero).
function processVariable(name) {
  var result = attempt(function () {
    return String(WScript.CreateObject("WScript.Shell").ExpandEnvironmentStrings("%" + name + "%"));
  });
  var value = result.ok ? result.value.replace(/\u0000/g, "") : "";
  return value === "%" + name + "%" ? "" : value;
}

// The script host's bitness decides which Calvix.dll it loads: a 32-bit process the 32-bit one, a
// 64-bit process the 64-bit one. Windows gives every process %PROCESSOR_ARCHITECTURE% as that
// process sees the machine (x86 in a 32-bit process, on 64-bit Windows too, where
// %PROCESSOR_ARCHITEW6432% names the machine's own).
function hostIs64Bit() {
  var architecture = processVariable("PROCESSOR_ARCHITECTURE").toLowerCase();
  return architecture.length > 0 && architecture !== "x86";
}

function hostOnWow64() {
  return !hostIs64Bit() && processVariable("PROCESSOR_ARCHITEW6432").length > 0;
}

function hostKind() {
  if (hostIs64Bit()) return "64-bit process";
  return hostOnWow64() ? "32-bit process on 64-bit Windows" : "32-bit process";
}

// What to do when Calvix's objects cannot be created: register the library of this host's bitness,
// each with the regsvr32 of its own bitness.
function noObjectsHint() {
  var lines;
  if (hostIs64Bit()) {
    lines = ["Calvix's objects could not be created. This script host is a 64-bit process and loads only the",
             "64-bit Calvix.dll: register it with C:\\Windows\\System32\\regsvr32.exe. The 32-bit Calvix.dll serves",
             "32-bit hosts such as C:\\Windows\\SysWOW64\\cscript.exe and is registered with",
             "C:\\Windows\\SysWOW64\\regsvr32.exe."];
  } else if (hostOnWow64()) {
    lines = ["Calvix's objects could not be created. This script host is a 32-bit process and loads only the",
             "32-bit Calvix.dll: register it with C:\\Windows\\SysWOW64\\regsvr32.exe. The 64-bit Calvix.dll serves",
             "64-bit hosts such as C:\\Windows\\System32\\cscript.exe and PowerShell, and is registered with",
             "C:\\Windows\\System32\\regsvr32.exe."];
  } else {
    lines = ["Calvix's objects could not be created. Is Calvix.dll registered (regsvr32 Calvix.dll)? This script",
             "host is a 32-bit process and loads the 32-bit Calvix.dll."];
  }
  WScript.Echo("");
  for (var i = 0; i < lines.length; i++) WScript.Echo(lines[i]);
}

// Calvix itself: the library the script host loads (as registered for the file utility class)
// and the version of its version resource.
function calvixSection() {
  report.section("Calvix");
  report.fact("Script host", WScript.FullName + " (" + hostKind() + ")");
  var library = attempt(function () {
    var shell = WScript.CreateObject("WScript.Shell");
    var clsid = shell.RegRead("HKCR\\Vandrel.OrvFileUtil\\CLSID\\");
    return shell.RegRead("HKCR\\CLSID\\" + clsid + "\\InprocServer32\\");
  });
  if (!library.ok) {
    report.fact("Library", FAILURE_PREFIX + hex8(-2147221164) + ": Calvix is not registered for this script host");
    return;
  }
  report.fact("Library", library.value);
  var files = create("Vandrel.OrvFileUtil");
  if (!files) return;
  report.fact("Version", fact(function () { return files.GetFileVersion(library.value); }));
}

function operatingSystemSection() {
  report.section("Operating system");
  var os = create("Vandrel.OrvOperatingSystem");
  if (!os) return;
  report.fact("Product name", fact(function () { return os.Name; }));
  report.fact("Version", fact(function () { return os.Version; }));
  var major = fact(function () { return os.MajorVersion; });
  var minor = fact(function () { return os.MinorVersion; });
  var build = fact(function () { return os.BuildNumber; });
  report.fact("Version numbers", combined([major, minor, build], major + "." + minor + "." + build));
  report.fact("Service pack", fact(function () { return os.CSDVersion; }));
  major = fact(function () { return os.ServicePackMajorVersion; });
  minor = fact(function () { return os.ServicePackMinorVersion; });
  report.fact("Service pack numbers", combined([major, minor], major + "." + minor));
  report.fact("Platform", named(fact(function () { return os.PlatformId; }),
                                { 0: "Win32s", 1: "Windows 95 family", 2: "Windows NT family" }));
  report.fact("Product type", named(fact(function () { return os.ProductType; }),
                                    { 1: "workstation", 2: "domain controller", 3: "server" }));
  report.fact("Suite mask", fact(function () { return os.SuiteMask; }));
  var language = fact(function () { return os.LangId; });
  var primary = fact(function () { return os.PrimaryLangId; });
  var secondary = fact(function () { return os.SublangId; });
  report.fact("Language id", combined([language, primary, secondary],
                                      language + " (primary " + primary + ", sub " + secondary + ")"));
  report.fact("Country (ISO 3166)", fact(function () { return os.IsoCountryCode2; }));
  report.fact("Language (ISO 639)", fact(function () { return os.Iso639A; }));
  report.fact("Internet Explorer", fact(function () { return os.IEVersion; }));
  var names = ["COMPUTERNAME", "USERNAME", "PROCESSOR_ARCHITECTURE", "NUMBER_OF_PROCESSORS", "SystemRoot", "TEMP"];
  for (var i = 0; i < names.length; i++) {
    var name = names[i];
    report.fact("%" + name + "%", fact(function () { return os.GetEnvironmentVariable(name); }));
  }
}

function systemBoardSection() {
  report.section("System board and processor");
  var board = create("Vandrel.OrvSystemBoardInfo");
  if (!board) return;
  report.fact("Manufacturer", fact(function () { return board.PcManufacturer; }));
  report.fact("Model", fact(function () { return board.PcModel; }));
  report.fact("Model version", fact(function () { return board.PcVersion; }));
  report.fact("Serial number", fact(function () { return board.PcSerialNumber; }));
  report.fact("Form factor", fact(function () { return board.PcFormFactor; }));
  report.fact("BIOS version", fact(function () { return board.BIOSVersion; }));
  report.fact("BIOS date", fact(function () { return board.BIOSDate; }));
  report.fact("Board", fact(function () { return board.BoardId; }));
  report.fact("Board version", fact(function () { return board.BoardVersion; }));
  report.fact("Board serial number", fact(function () { return board.BoardSerialNumber; }));
  report.fact("OEM string", fact(function () { return board.OEMString; }));
  report.fact("Processor", fact(function () { return board.CPUModel; }));
  report.fact("Processor identifier", fact(function () { return board.CPUIdentifier; }));
  report.fact("Processor speed", fact(function () { return board.CPUSpeed; }));
}

function systemDriveSection() {
  report.section("System drive");
  var drive = create("Vandrel.OrvLogicalDriveInfo");
  if (!drive) return;
  report.fact("Root", fact(function () { return drive.MainDrivePath; }));
  report.fact("Total size", bytes(function () { return drive.MainDriveTotalSize; }));
  report.fact("Free space", bytes(function () { return drive.MainDriveFreeSpace; }));
  report.fact("Available to this user", bytes(function () { return drive.MainDriveAvailSpace; }));
}

// Every item of a collection (1-based), or null after a failure has been reported.
function itemsOf(collection, label) {
  var n = countOf(collection, label), items = [];
  if (n < 0) return null;
  for (var i = 1; i <= n; i++) {
    var index = i;
    var item = child(function () { return collection.Item(index); }, label + " " + index);
    if (item) items.push(item);
  }
  return items;
}

function printersSection(snapshot) {
  report.section("Printers and their jobs");
  var printers = child(function () { return snapshot.Printers; }, "Printers");
  if (!printers) return;
  var list = itemsOf(printers, "Printer");
  if (!list) return;
  if (list.length === 0) report.note("No printers are installed.");
  if (list.length > 0) {
    report.beginTable(["Printer", "Port", "Driver", "Processor", "Jobs", "Comment"]);
    for (var i = 0; i < list.length; i++) {
      var p = list[i];
      report.addRow([fact(function () { return p.PrinterName; }), fact(function () { return p.PortName; }),
                     fact(function () { return p.DriverName; }), fact(function () { return p.ProcessorName; }),
                     fact(function () { return p.NumberOfJobs; }), fact(function () { return p.Comment; })]);
    }
    report.endTable();
  }
  var jobs = child(function () { return snapshot.Jobs; }, "Jobs");
  if (!jobs) return;
  var total = countOf(jobs, "Jobs");
  if (total === 0) report.note("No print jobs are queued.");
  if (total <= 0) return;
  for (var k = 0; k < list.length; k++) printerJobs(list[k], jobs);
}

function printerJobs(printer, jobs) {
  var name = fact(function () { return printer.PrinterName; });
  var own = child(function () { return jobs.FindForPrinter(printer); }, "Jobs of " + name);
  if (!own) return;
  var list = itemsOf(own, "Job");
  if (!list || list.length === 0) return;
  report.subHeading("Jobs on " + name);
  report.beginTable(["Job", "Document", "User", "Status"]);
  for (var i = 0; i < list.length; i++) {
    var job = list[i];
    report.addRow([fact(function () { return job.JobId; }), fact(function () { return job.DocumentName; }),
                   fact(function () { return job.UserName; }), fact(function () { return job.StatusText; })]);
  }
  report.endTable();
}

function defaultPrinterSection(snapshot) {
  report.section("Default printer");
  var printer = child(function () { return snapshot.GetDefaultPrinter(); }, "Default printer");
  if (!printer) return;
  report.fact("Default printer", fact(function () { return printer.PrinterName; }));
}

function driversSection(snapshot) {
  report.section("Printer drivers");
  report.fact("Driver directory", fact(function () { return snapshot.GetPrinterDriverDirectory(); }));
  var drivers = child(function () { return snapshot.Drivers; }, "Drivers");
  var list = drivers ? itemsOf(drivers, "Driver") : null;
  if (!list) return;
  if (list.length === 0) {
    report.note("No printer drivers are installed.");
    return;
  }
  report.beginTable(["Driver", "Environment", "Driver file", "Monitor", "Data type"]);
  for (var i = 0; i < list.length; i++) {
    var d = list[i];
    report.addRow([fact(function () { return d.DriverName; }), fact(function () { return d.Environment; }),
                   fact(function () { return d.DriverPath; }), fact(function () { return d.MonitorName; }),
                   fact(function () { return d.DefaultDataType; })]);
  }
  report.endTable();
}

function monitorsSection(snapshot) {
  report.section("Print monitors");
  var monitors = child(function () { return snapshot.Monitors; }, "Monitors");
  var list = monitors ? itemsOf(monitors, "Monitor") : null;
  if (!list) return;
  if (list.length === 0) {
    report.note("No print monitors are installed.");
    return;
  }
  report.beginTable(["Monitor", "Library"]);
  for (var i = 0; i < list.length; i++) {
    var m = list[i];
    report.addRow([fact(function () { return m.MonitorName; }), fact(function () { return m.MonitorDLL; })]);
  }
  report.endTable();
}

function portsSection(snapshot) {
  report.section("Printer ports");
  var ports = child(function () { return snapshot.Ports; }, "Ports");
  var list = ports ? itemsOf(ports, "Port") : null;
  if (!list) return;
  if (list.length === 0) {
    report.note("No printer ports are set up.");
    return;
  }
  report.beginTable(["Port", "Type", "Monitor", "Description"]);
  for (var i = 0; i < list.length; i++) {
    var p = list[i];
    report.addRow([fact(function () { return p.PortName; }), fact(function () { return p.PortType; }),
                   fact(function () { return p.MonitorName; }), fact(function () { return p.PortDescription; })]);
  }
  report.endTable();
}

function processorsSection(snapshot) {
  report.section("Print processors");
  var processors = child(function () { return snapshot.PrintProcessors; }, "Print processors");
  if (!processors) return;
  var n = countOf(processors, "Print processors");
  if (n === 0) report.note("No print processors are installed.");
  if (n <= 0) return;
  report.beginTable(["Print processor"]);
  for (var i = 1; i <= n; i++) {
    var index = i;
    report.addRow([fact(function () { return processors.Item(index); })]);
  }
  report.endTable();
}

function spoolerSections() {
  report.section("Print spooler");
  var spooler = create("Vandrel.OrvSpoolerEnum");
  var snapshot = spooler ? child(function () { return spooler.GetSnapshot(); }, "Snapshot") : null;
  report.note(snapshot ? "Snapshot taken " + new Date() + "; everything below was read from it."
                       : "Without a snapshot the spooler sections below stay empty.");
  var sections = [
    ["Printers and their jobs", printersSection], ["Default printer", defaultPrinterSection],
    ["Printer drivers", driversSection], ["Print monitors", monitorsSection],
    ["Printer ports", portsSection], ["Print processors", processorsSection]
  ];
  for (var i = 0; i < sections.length; i++) {
    if (snapshot) sections[i][1](snapshot);
    else report.section(sections[i][0]);
  }
}

function devicesSection() {
  report.section("The maker's devices");
  var util = create("Vandrel.OrvDeviceUtil");
  if (!util) return;
  var result = attempt(function () { return new VBArray(util.GetDevices()).toArray(); });
  if (!result.ok) {
    report.fact("Devices", result.value);
    return;
  }
  var devices = result.value;
  if (devices.length === 0) {
    report.note("No printer or imaging device from Orvane is installed.");
    return;
  }
  for (var i = 0; i < devices.length; i++) {
    var d = devices[i];
    report.subHeading("Device " + (i + 1) + ": " + shown(fact(function () { return d.DeviceNameFriendly; })));
    report.fact("Description", fact(function () { return d.DriverDescription; }));
    report.fact("Driver version", fact(function () { return d.DriverVersion; }));
    report.fact("Driver date", fact(function () { return d.DriverDate; }));
    report.fact("Driver file", fact(function () { return d.DriverFileName; }));
    report.fact("Matching device id", fact(function () { return d.MatchingDeviceId; }));
    report.fact("Serial number", fact(function () { return d.SerialNumber; }));
    report.fact("Class key", fact(function () { return d.ClassKey; }));
  }
}

// Every named folder that has a place in the file system; the virtual ones (CONTROLS, DRIVES,
// NETWORK, BITBUCKET, INTERNET) have no path to show.
function specialFoldersSection() {
  report.section("Special folders");
  var files = create("Vandrel.OrvFileUtil");
  if (!files) return;
  var names = ["WINDOWS", "SYSTEM", "SYSTEMX86", "TEMP", "PROGRAM_FILES", "PROGRAM_FILESX86",
               "PROGRAM_FILES_COMMON", "PROGRAM_FILES_COMMONX86", "PROFILE", "APPDATA", "LOCAL_APPDATA",
               "COMMON_APPDATA", "PERSONAL", "DESKTOP", "DESKTOPDIRECTORY", "COMMON_DESKTOPDIRECTORY", "COMMON_DOCUMENTS",
               "FAVORITES", "FONTS", "STARTMENU", "PROGRAMS", "STARTUP", "COMMON_STARTMENU", "COMMON_PROGRAMS",
               "COMMON_STARTUP", "SENDTO", "RECENT", "TEMPLATES", "INTERNET_CACHE", "COOKIES", "HISTORY",
               "PRINTHOOD", "NETHOOD", "MYMUSIC", "MYPICTURES", "ADMINTOOLS", "COMMON_ADMINTOOLS",
               "COMMON_FAVORITES", "COMMON_TEMPLATES", "ALTSTARTUP", "COMMON_ALTSTARTUP", "PRINTERS"];
  report.beginTable(["Folder", "Path"]);
  for (var i = 0; i < names.length; i++) {
    var name = names[i];
    report.addRow([name, fact(function () { return files.GetSpecialFolder(name); })]);
  }
  report.endTable();
}

// ---------------------------------------------------------------------------------------------
// The HTML page: self-contained, no scripts, no outside resources.

var PAGE_STYLE =
    "body{font-family:'DejaVu Sans',Verdana,sans-serif;margin:2em;color:#222;background:#fff}" +
    "h1{font-size:1.6em;border-bottom:3px solid #2a5d8f;padding-bottom:.2em}" +
    "h2{font-size:1.2em;color:#2a5d8f;margin-top:1.6em;border-bottom:1px solid #ccd}" +
    "h3{font-size:1em;margin-bottom:.3em}" +
    "table{border-collapse:collapse;margin:.4em 0 .8em 0;font-size:.9em}" +
    "th,td{text-align:left;padding:.2em .8em .2em 0;vertical-align:top}" +
    "table.facts th{font-weight:normal;color:#555;width:16em}table.list th{border-bottom:1px solid #999}" +
    "table.list tr:nth-child(even) td{background:#f3f6fa}td.failure{color:#a00;font-weight:bold}" +
    "td.missing{color:#999;font-style:italic}p{margin:.3em 0}";

// The page holds only ASCII (see htmlText), so UTF-8 is its true encoding whatever the code page.
function writePage(path, body) {
  var result = attempt(function () {
    var fso = WScript.CreateObject("Scripting.FileSystemObject");
    var stream = fso.CreateTextFile(path, true, false);
    stream.Write('<!DOCTYPE html>\r\n<html><head><meta charset="utf-8"><title>Calvix support report</title>' +
                 "<style>" + PAGE_STYLE + "</style></head><body>\r\n" + body + "</body></html>\r\n");
    stream.Close();
  });
  WScript.Echo(result.ok ? "HTML page written to " + path : "The HTML page " + path + " could not be written: " + result.value);
  return result.ok;
}

function usage() {
  WScript.Echo("usage: cscript //nologo " + WScript.ScriptName + " [/html:PATH]");
  WScript.Echo("  /html:PATH  also write the report to PATH as an HTML page");
}

// The path of /html:PATH, or ""; any other switch ends the script with the usage.
function htmlPathArgument() {
  var path = "";
  for (var i = 0; i < WScript.Arguments.Count(); i++) {
    var argument = String(WScript.Arguments.Item(i));
    if (argument.substr(0, 6).toLowerCase() === "/html:" && argument.length > 6) {
      path = argument.substr(6);
    } else if (argument === "/?") {
      usage();
      WScript.Quit(0);
    } else {
      WScript.Echo("Unknown switch: " + argument);
      usage();
      WScript.Quit(EXIT_USAGE);
    }
  }
  return path;
}

var htmlPath = htmlPathArgument();
report.title("Calvix support report");
report.note("Taken " + new Date() + " by " + WScript.ScriptName + " (JScript)");
calvixSection();
operatingSystemSection();
systemBoardSection();
systemDriveSection();
spoolerSections();
devicesSection();
specialFoldersSection();
var written = htmlPath.length ? writePage(htmlPath, report.html()) : true;
if (objectsMissing) noObjectsHint();
WScript.Echo("");
WScript.Echo("End of report");
if (objectsMissing) WScript.Quit(EXIT_NO_OBJECTS);
if (!written) WScript.Quit(EXIT_NOT_WRITTEN);
