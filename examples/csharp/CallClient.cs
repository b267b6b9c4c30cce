// CallClient.cs: runs vqPipeClient.exe once and reads its exit code.
//
// NOT RUN HERE: the build machine has no .NET, so this program is not
// tested. It is written for .NET Framework 4.x and .NET 6 or later.
//
// How .NET sees the exit code: Process.ExitCode is a signed 32-bit int, so
// -7 comes back as -7 (not 4294967289).
//
// WaitForExit waits for the client alone, not for the server that the client
// may start. Do not redirect the client's output: it writes none, and with
// redirection WaitForExit() without a time-out also waits for the end of the
// streams.
using System;
using System.Diagnostics;

static class CallClient
{
    static readonly int[] ClientFailures = { -1, -7, -8, -9, -10 };

    static int Main(string[] args)
    {
        if (args.Length != 3)
        {
            Console.Error.WriteLine("usage: CallClient CLIENT_PATH SESSION COMMAND");
            return 2;
        }
        var start = new ProcessStartInfo(args[0], $"/SESSION_ID:{args[1]} /COMMAND:{args[2]}")
        {
            UseShellExecute = false,
        };
        using (Process client = Process.Start(start))
        {
            if (!client.WaitForExit(60000))
            {
                client.Kill();  // the client only; its server keeps running
                Console.WriteLine("not run: still running after 60 s");
                return 2;
            }
            int code = client.ExitCode;
            if (code >= 0)
            {
                Console.WriteLine($"reply {code}");
                return 0;
            }
            // A server may reply with the client's codes too; the client's log line tells which.
            Console.WriteLine(Array.IndexOf(ClientFailures, code) >= 0 ? $"client failure {code}" : $"server error {code}");
            return 1;
        }
    }
}
