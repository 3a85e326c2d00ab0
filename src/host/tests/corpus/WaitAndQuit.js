// Tells how its host looks, sets itself a time limit, waits a little and exits with a code of
// its own.
WScript.Echo("version: " + WScript.Version + ", build is a number: " + (typeof WScript.BuildVersion == "number"));
WScript.Echo("host: " + WScript.Name);
WScript.Timeout = 30;
WScript.Echo("time limit: " + WScript.Timeout);
var started = new Date().getTime();
WScript.Sleep(120);
WScript.Echo("waited at least 100 ms: " + (new Date().getTime() - started >= 100));
WScript.Quit(5);
WScript.Echo("not reached");
