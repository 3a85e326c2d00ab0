@echo off
rem Registers the Calvix.dll builds of this folder for the whole machine, each with the regsvr32
rem of its own bitness: x86\Calvix.dll for 32-bit programs and, on 64-bit Windows, x64\Calvix.dll
rem for 64-bit programs. From then on every program that creates a Vandrel object loads a
rem Calvix.dll of this folder, so the folder must be one that only administrators can change (the
rem README names one). Run it from an elevated prompt.
rem   register.cmd [/anyfolder]
rem /anyfolder registers even from a folder that others can change.
rem Exit code: 0 registered; 1 regsvr32 failed (its own exit code is shown); 2 a Calvix.dll is not
rem here; 3 the folder can be changed by others, or its access list cannot be read.
setlocal EnableExtensions
set "HERE=%~dp0"
set "ANYFOLDER="
if /i "%~1"=="/anyfolder" set "ANYFOLDER=1"
call :Builds
for %%B in (%BUILDS%) do (
  if not exist "%HERE%%%B\Calvix.dll" (
    echo %%B\Calvix.dll is not in %HERE%: nothing was registered.
    exit /b 2
  )
)
if defined ANYFOLDER goto Register
call :OnlyAdministratorsChange "" . "This folder"
if errorlevel 1 exit /b 3
for %%B in (%BUILDS%) do (
  call :OnlyAdministratorsChange %%B . "The folder %%B"
  if errorlevel 1 exit /b 3
  call :OnlyAdministratorsChange %%B Calvix.dll "%%B\Calvix.dll"
  if errorlevel 1 exit /b 3
)
:Register
set "REGISTERED="
for %%B in (%BUILDS%) do (
  call :RegisterBuild %%B
  if errorlevel 1 exit /b 1
)
echo Calvix.dll registered from %HERE%:
if "%BUILDS%"=="x86" (
  echo x86\Calvix.dll for 32-bit programs ^(on 32-bit Windows x64\Calvix.dll has no use^).
) else (
  echo x86\Calvix.dll for 32-bit programs, x64\Calvix.dll for 64-bit programs: both script hosts
  echo find it, %SystemRoot%\System32\cscript.exe ^(64-bit^) and %SystemRoot%\SysWOW64\cscript.exe ^(32-bit^).
)
exit /b 0

rem ---- :Builds: BUILDS, the builds this Windows runs, and REGSVR_x86, REGSVR_x64 ------------
rem On 64-bit Windows the 32-bit regsvr32 is in SysWOW64 and the 64-bit one in System32, which a
rem 32-bit prompt reaches as Sysnative; 32-bit Windows has only the 32-bit one, in System32.
:Builds
set "BUILDS=x86"
set "REGSVR_x86=%SystemRoot%\System32\regsvr32.exe"
if not exist "%SystemRoot%\SysWOW64\regsvr32.exe" exit /b 0
set "BUILDS=x86 x64"
set "REGSVR_x86=%SystemRoot%\SysWOW64\regsvr32.exe"
set "REGSVR_x64=%SystemRoot%\System32\regsvr32.exe"
if exist "%SystemRoot%\Sysnative\regsvr32.exe" set "REGSVR_x64=%SystemRoot%\Sysnative\regsvr32.exe"
exit /b 0

rem ---- :RegisterBuild BUILD: BUILD\Calvix.dll with the regsvr32 of its bitness ---------------
:RegisterBuild
call set "REGSVR=%%REGSVR_%1%%"
"%REGSVR%" /s "%HERE%%1\Calvix.dll"
set "CODE=%ERRORLEVEL%"
if "%CODE%"=="0" (
  set "REGISTERED=%1\Calvix.dll"
  exit /b 0
)
call :ExplainFailure %CODE% %1
if defined REGISTERED echo %REGISTERED% stays registered ^(unregister.cmd removes it^).
exit /b 1

rem ---- :OnlyAdministratorsChange FOLDER NAME WHAT -----------------------------------------
rem Fails, and says who (the first such entry), when the access list of NAME (in FOLDER of this
rem folder, "" for this folder itself) lets anyone but the
rem system, the administrators and the installer service change it. icacls lists one entry a
rem line, "NAME PRINCIPAL:(FLAGS)(RIGHTS)", later lines indented to the same column. An entry
rem whose principal this script does not know counts as another's, so a listing in another
rem language refuses rather than lets through.
:OnlyAdministratorsChange
set "NAME=%~2"
set "WHAT=%~3"
set "ENTRIES=0"
set "WRITER="
call :Length "%NAME% "
pushd "%HERE%%~1"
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

rem ---- :ExplainFailure CODE BUILD: regsvr32's exit code for BUILD\Calvix.dll in words ------
:ExplainFailure
set "BITS=32-bit"
if "%2"=="x64" set "BITS=64-bit"
if "%1"=="3" (
  echo %2\Calvix.dll could not be loaded ^(regsvr32 exit code 3^): the file is damaged or not the
  echo %BITS% Calvix.dll, or a library it needs is missing. It was not registered.
) else if "%1"=="4" (
  echo %2\Calvix.dll has no registration entry point ^(regsvr32 exit code 4^): it is not the Calvix
  echo server. It was not registered.
) else if "%1"=="5" (
  echo %2\Calvix.dll could not write its registry entries ^(regsvr32 exit code 5^): registering for
  echo the whole machine needs an elevated prompt.
) else (
  echo regsvr32 could not register %2\Calvix.dll ^(exit code %1^).
)
exit /b 0
