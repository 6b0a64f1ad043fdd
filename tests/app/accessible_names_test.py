"""Reads the form's entries through the accessibility bus, as a screen reader does.

Run inside a private D-Bus session and a virtual X server:
    dbus-run-session -- xvfb-run -a python3 accessible_names_test.py PROGRAM
Exits 0 when every entry is named by its label, in form order, and a link of the status line is an object
of its own with its words as its name: Geo-Location without any web browser offers "Copy address".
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


def find(pyatspi, node, role, name):
    if node.getRole() == role and node.name == name:
        return node
    for index in range(node.childCount):
        found = find(pyatspi, node.getChildAtIndex(index), role, name)
        if found is not None:
            return found
    return None


def form_application(pyatspi):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "survey-form":
            return app
    return None


def copy_link_after_geo_location(timeout_s):
    """Presses Geo-Location through the bus and waits for the status line's "Copy address" link."""
    import pyatspi
    app = form_application(pyatspi)
    geo = find(pyatspi, app, pyatspi.ROLE_PUSH_BUTTON, "Geo-Location")
    if geo is None:
        return "no Geo-Location button on the bus"
    geo.queryAction().doAction(0)
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if find(pyatspi, form_application(pyatspi), pyatspi.ROLE_PUSH_BUTTON, "Copy address") is not None:
            return None
        time.sleep(0.3)
    return "no \"Copy address\" link on the bus after Geo-Location found no web browser"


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
        # No web browser and no desktop opener to be found: Geo-Location opens nothing.
        empty = os.path.join(home, "no-programs")
        os.mkdir(empty)
        environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           XDG_CONFIG_HOME=home, XDG_STATE_HOME=os.path.join(home, "state"), PATH=empty)
        for browser in ("BROWSER", "DEFAULT_BROWSER"):
            environment.pop(browser, None)
        form = subprocess.Popen([program], cwd=home, env=environment,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            found = form_entries(30)
            link_fault = copy_link_after_geo_location(15) if found == EXPECTED else None
        finally:
            form.terminate()
            form.wait(10)
            bus.terminate()
            bus.wait(10)
    if found != EXPECTED:
        print(f"entries on the accessibility bus: {found}\nexpected: {EXPECTED}")
        return 1
    if link_fault:
        print(link_fault)
        return 1
    print("every entry is named by its label, and the status line's link is an object of its own")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
