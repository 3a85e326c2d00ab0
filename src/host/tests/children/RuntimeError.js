// Run by HostBasics.js: an uncaught exception ends the script with exit code 1.
WScript.Echo("before");
throw new Error("thrown by the script");
