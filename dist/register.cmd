@echo off
rem Registers Calvix.dll from this folder. Calvix.dll is a 32-bit server: on 64-bit Windows it
rem needs the 32-bit regsvr32 in SysWOW64. Run from an elevated prompt.
setlocal
set "REGSVR=%SystemRoot%\System32\regsvr32.exe"
if exist "%SystemRoot%\SysWOW64\regsvr32.exe" set "REGSVR=%SystemRoot%\SysWOW64\regsvr32.exe"
"%REGSVR%" /s "%~dp0Calvix.dll"
if errorlevel 1 (
  echo Calvix.dll could not be registered: run this from an elevated prompt.
  exit /b 1
)
echo Calvix.dll registered. Run scripts with the 32-bit cscript ^(%SystemRoot%\SysWOW64\cscript.exe on 64-bit Windows^).
