@echo off
rem Registers Calvix.dll from this folder for the whole machine: from then on every program that
rem creates a Vandrel object loads the Calvix.dll of this folder, so the folder must be one that
rem only administrators can change (the README names one). Run it from an elevated prompt.
rem   register.cmd [/anyfolder]
rem /anyfolder registers even from a folder that others can change.
rem Exit code: 0 registered; 1 regsvr32 failed (its own exit code is shown); 2 Calvix.dll is not
rem here; 3 the folder can be changed by others, or its access list cannot be read.
rem Calvix.dll is a 32-bit server: on 64-bit Windows it needs the 32-bit regsvr32 in SysWOW64.
setlocal EnableExtensions
set "HERE=%~dp0"
set "ANYFOLDER="
if /i "%~1"=="/anyfolder" set "ANYFOLDER=1"
if not exist "%HERE%Calvix.dll" (
  echo Calvix.dll is not in %HERE%: nothing was registered.
  exit /b 2
)
if defined ANYFOLDER goto Register
call :OnlyAdministratorsChange . "This folder"
if errorlevel 1 exit /b 3
call :OnlyAdministratorsChange Calvix.dll "Calvix.dll"
if errorlevel 1 exit /b 3
:Register
set "REGSVR=%SystemRoot%\System32\regsvr32.exe"
if exist "%SystemRoot%\SysWOW64\regsvr32.exe" set "REGSVR=%SystemRoot%\SysWOW64\regsvr32.exe"
"%REGSVR%" /s "%HERE%Calvix.dll"
set "CODE=%ERRORLEVEL%"
if not "%CODE%"=="0" (
  call :ExplainFailure %CODE%
  exit /b 1
)
echo Calvix.dll registered from %HERE%.
echo Run scripts with the 32-bit cscript ^(%SystemRoot%\SysWOW64\cscript.exe on 64-bit Windows^).
exit /b 0

rem ---- :OnlyAdministratorsChange NAME WHAT ------------------------------------------------
rem Fails, and says who (the first such entry), when the access list of NAME (in this folder) lets anyone but the
rem system, the administrators and the installer service change it. icacls lists one entry a
rem line, "NAME PRINCIPAL:(FLAGS)(RIGHTS)", later lines indented to the same column. An entry
rem whose principal this script does not know counts as another's, so a listing in another
rem language refuses rather than lets through.
:OnlyAdministratorsChange
set "NAME=%~1"
set "WHAT=%~2"
set "ENTRIES=0"
set "WRITER="
call :Length "%NAME% "
pushd "%HERE%"
for /f "delims=" %%L in ('"%SystemRoot%\System32\icacls.exe" %NAME%') do call :AccessEntry "%%L"
popd
if "%ENTRIES%"=="0" (
  echo The access list of %WHAT% ^(%HERE%^) cannot be read: nothing was registered.
  echo Run register.cmd /anyfolder to register from here all the same.
  exit /b 1
)
if not defined WRITER exit /b 0
echo %WHAT% ^(%HERE%^) can be changed by %WRITER%, not only by administrators: whoever can
echo change it decides what every program that creates a Vandrel object loads. Nothing was
echo registered. Unpack Calvix into a folder that only administrators can change, such as one
echo in "%ProgramFiles%", and run register.cmd there, or run register.cmd /anyfolder to register
echo from here all the same.
exit /b 1

rem One line of the listing: as many columns as NAME and a space, then PRINCIPAL:(FLAGS)(RIGHTS).
:AccessEntry
set "LINE=%~1"
call set "ENTRY=%%LINE:~%LENGTH%%%"
set "RIGHTS=%ENTRY:*:(=(%"
if "%RIGHTS%"=="%ENTRY%" exit /b 0
set /a ENTRIES+=1
set "PRINCIPAL="
for /f "tokens=1 delims=:" %%A in ("%ENTRY%") do set "PRINCIPAL=%%A"
for %%P in ("NT AUTHORITY\SYSTEM" "BUILTIN\Administrators" "NT SERVICE\TrustedInstaller" "CREATOR OWNER") do (
  if /i "%PRINCIPAL%"==%%P exit /b 0
)
set "RIGHTS=%RIGHTS:(= %"
set "RIGHTS=%RIGHTS:)= %"
set "RIGHTS=%RIGHTS:,= %"
for %%R in (%RIGHTS%) do if /i "%%R"=="DENY" exit /b 0
for %%R in (%RIGHTS%) do (
  for %%W in (F M W D DE DC WD AD WEA WA WDAC WO GA GW MA) do if /i "%%R"=="%%W" if not defined WRITER set "WRITER=%PRINCIPAL%"
)
exit /b 0

rem :Length TEXT sets LENGTH to the number of characters of TEXT.
:Length
set "REST=%~1"
set "LENGTH=0"
:LengthOfRest
if not defined REST exit /b 0
set "REST=%REST:~1%"
set /a LENGTH+=1
goto LengthOfRest

rem ---- :ExplainFailure CODE: regsvr32's exit code in words ----------------------------------
:ExplainFailure
if "%1"=="3" (
  echo Calvix.dll could not be loaded ^(regsvr32 exit code 3^): the file is damaged or not the
  echo 32-bit Calvix.dll, or a library it needs is missing. Nothing was registered.
) else if "%1"=="4" (
  echo Calvix.dll has no registration entry point ^(regsvr32 exit code 4^): it is not the Calvix
  echo server. Nothing was registered.
) else if "%1"=="5" (
  echo Calvix.dll could not write its registry entries ^(regsvr32 exit code 5^): registering for
  echo the whole machine needs an elevated prompt.
) else (
  echo regsvr32 could not register Calvix.dll ^(exit code %1^).
)
exit /b 0
