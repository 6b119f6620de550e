"""What the chart's end-to-end scripts share: failures gathered rather than
raised, so that one run reports every one, and the binary run as a user
runs it, in UTC, with the sanitizers' options passed on."""
import os
import subprocess

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(binary, *args):
    env = {"TZ": "UTC", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return subprocess.run([binary, *args], capture_output=True, env=env, check=False)


def report():
    """Each failure said; the exit status."""
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0
