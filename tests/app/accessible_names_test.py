"""Reads the form's entries through the accessibility bus, as a screen reader does.

Run inside a private D-Bus session and a virtual X server:
    dbus-run-session -- xvfb-run -a python3 accessible_names_test.py PROGRAM
Exits 0 when every entry is named by its label, in form order.
"""

import os
import subprocess
import sys
import tempfile
import time

EXPECTED = ["Customer Name", "Surveyor Name", "Depth Range", "Latitude", "Longitude",
            "From Email id", "Pass Code", "To Email id", "Location Name"]


def entry_names(pyatspi, node, found):
    if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY):
        found.append(node.name)
    for index in range(node.childCount):
        entry_names(pyatspi, node.getChildAtIndex(index), found)
    return found


def form_entries(timeout_s):
    # Imported once the accessibility bus runs: the module connects to it when loaded.
    import pyatspi
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "survey-form":
                found = entry_names(pyatspi, app, [])
                if found:
                    return found
        time.sleep(0.3)
    return None


def main(program):
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    # The bus must answer before the program asks for it, or Qt leaves accessibility off.
    deadline = time.monotonic() + 10
    while subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                          "org.a11y.Bus.GetAddress"], capture_output=True).returncode != 0:
        if time.monotonic() > deadline:
            print("the accessibility bus did not start")
            return 1
        time.sleep(0.2)
    with tempfile.TemporaryDirectory() as home:
        environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           XDG_CONFIG_HOME=home, XDG_STATE_HOME=os.path.join(home, "state"))
        form = subprocess.Popen([program], cwd=home, env=environment,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            found = form_entries(30)
        finally:
            form.terminate()
            form.wait(10)
            bus.terminate()
            bus.wait(10)
    if found != EXPECTED:
        print(f"entries on the accessibility bus: {found}\nexpected: {EXPECTED}")
        return 1
    print("every entry is named by its label")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
