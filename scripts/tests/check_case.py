"""The case runner the structure checks' own tests share: runs a check on a
small tree and reports whether it passed or failed as the case expects, with
the words its report must hold."""
import subprocess
import sys


def run_case(check, root, name, passes, words):
    """Runs `check` on `root`; prints the outcome and returns 1 when the case
    is not met, else 0."""
    run = subprocess.run([sys.executable, check, root], capture_output=True, text=True)
    report = run.stdout + run.stderr
    if (run.returncode == 0) == passes and all(word in report for word in words):
        print("ok   %s" % name)
        return 0
    print("FAIL %s: exit %d\n%s" % (name, run.returncode, report))
    return 1
