#!/usr/bin/python3
"""A GNSS receiver on a COM port of wine: maps PORT (COM5) to a pseudo-terminal, writes a receiver's NMEA
sentences (a 3D fix at 52.5 N, 13.25 E, five epochs a second) into it while PROGRAM runs under wine with
SURVEY_TEST_COM_PORT=PORT, then removes the mapping. Exits with the program's status.

Usage: com_port_receiver.py PORT WINE_RUN PROGRAM [ARGS...]
WINE_RUN is the command that runs a Windows program under wine (scripts/wine-run); the wine prefix is
$WINEPREFIX, or the one that command makes by default."""
import datetime
import os
import pty
import subprocess
import sys
import threading
import tty


def sentence(body):
    checksum = 0
    for byte in body.encode():
        checksum ^= byte
    return f"${body}*{checksum:02X}\r\n".encode()


def epoch():
    now = datetime.datetime.now(datetime.timezone.utc)
    time = now.strftime("%H%M%S.") + f"{now.microsecond // 10000:02d}"
    date = now.strftime("%d%m%y")
    return sentence(f"GPRMC,{time},A,5230.000,N,01315.000,E,0.0,0.0,{date},,,A") + sentence(
        f"GPGGA,{time},5230.000,N,01315.000,E,1,08,0.9,35.0,M,45.0,M,,"
    )


def wine_prefix():
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.environ["HOME"], ".cache")
    return os.environ.get("WINEPREFIX") or os.path.join(cache, "survey-form", "wine")


def main():
    port, wine_run, program = sys.argv[1], sys.argv[2], sys.argv[3:]
    receiver, terminal = pty.openpty()
    tty.setraw(terminal)  # bytes pass as they are, as on a real serial line
    os.set_blocking(receiver, False)
    device = os.ttyname(terminal)
    ports_key = r"HKLM\Software\Wine\Ports"
    # Wine's device manager makes its COM ports from this key when the prefix starts; a prefix already
    # running resolves the port through the link in dosdevices, which is what that manager would make.
    subprocess.run([wine_run, "reg", "add", ports_key, "/v", port, "/d", device, "/f"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    link = os.path.join(wine_prefix(), "dosdevices", port.lower())
    previous = os.readlink(link) if os.path.islink(link) else None
    if previous is not None:
        os.remove(link)
    os.symlink(device, link)

    done = threading.Event()

    def feed():
        while not done.wait(0.2):
            try:
                os.write(receiver, epoch())
            except BlockingIOError:
                pass  # nobody reads the port yet and its buffer is full

    feeder = threading.Thread(target=feed)
    feeder.start()
    try:
        status = subprocess.run([wine_run, *program], env={**os.environ, "SURVEY_TEST_COM_PORT": port}).returncode
    finally:
        done.set()
        feeder.join()
        os.remove(link)
        if previous is not None:
            os.symlink(previous, link)
        subprocess.run([wine_run, "reg", "delete", ports_key, "/v", port, "/f"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        os.close(receiver)
        os.close(terminal)
    return status


if __name__ == "__main__":
    sys.exit(main())
