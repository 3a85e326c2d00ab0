@echo off
rem Removes the registration of Calvix.dll in this folder, with the regsvr32 that registered it.
setlocal
set "REGSVR=%SystemRoot%\System32\regsvr32.exe"
if exist "%SystemRoot%\SysWOW64\regsvr32.exe" set "REGSVR=%SystemRoot%\SysWOW64\regsvr32.exe"
"%REGSVR%" /s /u "%~dp0Calvix.dll"
if errorlevel 1 (
  echo Calvix.dll could not be unregistered: run this from an elevated prompt.
  exit /b 1
)
echo Calvix.dll unregistered.
