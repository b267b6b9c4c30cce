"""call_client.py: runs vqPipeClient.exe once and reads its exit code.

NOT RUN HERE: the tests run under Wine without a Windows Python, so this
script is not tested. It is written for Python 3.7 or later on Windows.

How Python sees the exit code: on Windows, returncode is the UNSIGNED 32-bit
number, so -7 comes back as 4294967289; it is turned into the signed number
below.

subprocess.run waits for the client alone, not for the server that the
client may start; do not capture output (the client writes none).
"""
import subprocess
import sys

CLIENT_FAILURES = {-1, -7, -8, -9, -10}


def signed32(code):
    return code - 2**32 if code >= 2**31 else code


def main(client, session, command):
    try:
        completed = subprocess.run(
            [client, "/SESSION_ID:" + session, "/COMMAND:" + command], timeout=60)
    except subprocess.TimeoutExpired:
        # run() has killed the client only; its server keeps running.
        print("not run: still running after 60 s")
        return 2
    code = signed32(completed.returncode)
    if code >= 0:
        print("reply", code)
        return 0
    # A server may reply with the client's codes too; the client's log line tells which.
    print("client failure" if code in CLIENT_FAILURES else "server error", code)
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: call_client.py CLIENT_PATH SESSION COMMAND")
    sys.exit(main(*sys.argv[1:]))
