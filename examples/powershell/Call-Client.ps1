# Call-Client.ps1: runs vqPipeClient.exe once and reads its exit code.
#
# NOT RUN HERE: the build machine has no PowerShell, so this script is not
# tested. It is written for Windows PowerShell 5.1 and PowerShell 7.
#
# How PowerShell sees the exit code: Process.ExitCode is a signed 32-bit
# number, so -7 comes back as -7 (not 4294967289).
#
# Do not use Start-Process -Wait: it waits for the whole process tree, and
# the first client of a session starts vqPipeServer.exe, which keeps running,
# so the script would stall until the server ends. Wait for the client alone.
param(
    [Parameter(Mandatory)] [string] $Client,
    [Parameter(Mandatory)] [string] $Session,
    [Parameter(Mandatory)] [string] $Command,
    [int] $TimeoutMs = 60000
)

$process = Start-Process -FilePath $Client -ArgumentList "/SESSION_ID:$Session", "/COMMAND:$Command" -PassThru
# Touch the handle while the process runs: Windows PowerShell otherwise may
# not read the exit code of a process started by Start-Process.
$null = $process.Handle
if (-not $process.WaitForExit($TimeoutMs)) {
    # The client only; the server it may have started keeps running.
    $process.Kill()
    Write-Output "not run: still running after $TimeoutMs ms"
    exit 2
}
$code = $process.ExitCode
$clientFailures = -1, -7, -8, -9, -10
if ($code -ge 0) {
    Write-Output "reply $code"
    exit 0
} elseif ($clientFailures -contains $code) {
    # A server may reply with these codes too; the client's log line tells which.
    Write-Output "client failure $code"
} else {
    Write-Output "server error $code"
}
exit 1
