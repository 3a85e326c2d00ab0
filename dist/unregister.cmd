@echo off
rem Removes the registration of Calvix.dll in this folder, with the regsvr32 that registered it.
rem Run it from an elevated prompt. Exit code: 0 unregistered; 1 regsvr32 failed (its own exit
rem code is shown); 2 Calvix.dll is not here.
setlocal EnableExtensions
set "HERE=%~dp0"
if not exist "%HERE%Calvix.dll" (
  echo Calvix.dll is not in %HERE%: nothing was unregistered.
  exit /b 2
)
set "REGSVR=%SystemRoot%\System32\regsvr32.exe"
if exist "%SystemRoot%\SysWOW64\regsvr32.exe" set "REGSVR=%SystemRoot%\SysWOW64\regsvr32.exe"
"%REGSVR%" /s /u "%HERE%Calvix.dll"
set "CODE=%ERRORLEVEL%"
if "%CODE%"=="0" (
  echo Calvix.dll unregistered.
  exit /b 0
)
if "%CODE%"=="3" (
  echo Calvix.dll could not be loaded ^(regsvr32 exit code 3^): the file is damaged or not the
  echo 32-bit Calvix.dll, or a library it needs is missing.
) else if "%CODE%"=="5" (
  echo Calvix.dll could not remove its registry entries ^(regsvr32 exit code 5^): removing a
  echo registration for the whole machine needs an elevated prompt.
) else (
  echo regsvr32 could not unregister Calvix.dll ^(exit code %CODE%^).
)
exit /b 1
