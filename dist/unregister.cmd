@echo off
rem Removes the registration of the Calvix.dll builds in this folder, each with the regsvr32 that
rem registered it: x64\Calvix.dll first (on 64-bit Windows), then x86\Calvix.dll. Run it from an
rem elevated prompt. Exit code: 0 unregistered; 1 regsvr32 failed for one of them (its own exit
rem code is shown; the other is unregistered all the same); 2 a Calvix.dll is not here.
setlocal EnableExtensions
set "HERE=%~dp0"
rem On 64-bit Windows the 32-bit regsvr32 is in SysWOW64 and the 64-bit one in System32, which a
rem 32-bit prompt reaches as Sysnative; 32-bit Windows has only the 32-bit one, in System32.
set "BUILDS=x86"
set "REGSVR_x86=%SystemRoot%\System32\regsvr32.exe"
if exist "%SystemRoot%\SysWOW64\regsvr32.exe" (
  set "BUILDS=x64 x86"
  set "REGSVR_x86=%SystemRoot%\SysWOW64\regsvr32.exe"
  set "REGSVR_x64=%SystemRoot%\System32\regsvr32.exe"
  if exist "%SystemRoot%\Sysnative\regsvr32.exe" set "REGSVR_x64=%SystemRoot%\Sysnative\regsvr32.exe"
)
for %%B in (%BUILDS%) do (
  if not exist "%HERE%%%B\Calvix.dll" (
    echo %%B\Calvix.dll is not in %HERE%: nothing was unregistered.
    exit /b 2
  )
)
set "RESULT=0"
for %%B in (%BUILDS%) do call :UnregisterBuild %%B
exit /b %RESULT%

rem ---- :UnregisterBuild BUILD: BUILD\Calvix.dll with the regsvr32 of its bitness -------------
:UnregisterBuild
set "BITS=32-bit"
if "%1"=="x64" set "BITS=64-bit"
call set "REGSVR=%%REGSVR_%1%%"
"%REGSVR%" /s /u "%HERE%%1\Calvix.dll"
set "CODE=%ERRORLEVEL%"
if "%CODE%"=="0" (
  echo %1\Calvix.dll unregistered.
  exit /b 0
)
set "RESULT=1"
if "%CODE%"=="3" (
  echo %1\Calvix.dll could not be loaded ^(regsvr32 exit code 3^): the file is damaged or not the
  echo %BITS% Calvix.dll, or a library it needs is missing.
) else if "%CODE%"=="5" (
  echo %1\Calvix.dll could not remove its registry entries ^(regsvr32 exit code 5^): removing a
  echo registration for the whole machine needs an elevated prompt.
) else (
  echo regsvr32 could not unregister %1\Calvix.dll ^(exit code %CODE%^).
)
exit /b 1
