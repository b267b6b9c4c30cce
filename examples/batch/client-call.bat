@echo off
rem client-call.bat CLIENT SESSION COMMAND
rem
rem Runs vqPipeClient.exe once and says which of three things its exit code
rem is: a reply of the server (0 and above), one of the client's own failure
rem codes (-1, -7, -8, -9, -10; a server may reply with these too, and only
rem the client's log line tells the two apart), or another negative code, an
rem error that the server replied. Prints one line and ends with 0 for a
rem reply and 1 for a failure. Run by the tests under Wine's cmd.
setlocal
if "%~3"=="" (
  echo usage: client-call.bat CLIENT_PATH SESSION COMMAND
  exit /b 2
)

rem A batch file waits for a GUI program that it starts, and for that program
rem alone: the server that the first client of a session starts keeps
rem running, and the batch file goes on.
"%~1" /SESSION_ID:%~2 /COMMAND:%~3
rem Keep the code at once: the next command may change ERRORLEVEL.
set code=%ERRORLEVEL%

rem ERRORLEVEL holds the signed code (-7, not 4294967289). Compare the number:
rem "if errorlevel 1" means "1 or above", true for a reply such as a process
rem id and false for every negative code.
if %code% LSS 0 goto failed
echo reply %code%
exit /b 0

:failed
if %code% EQU -1 goto own
if %code% EQU -7 goto own
if %code% EQU -8 goto own
if %code% EQU -9 goto own
if %code% EQU -10 goto own
echo server error %code%
exit /b 1

:own
echo client failure %code%
exit /b 1
