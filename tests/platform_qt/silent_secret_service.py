"""A Secret Service that never answers: owns org.freedesktop.secrets on the
session bus named on the command line, prints "ready", then reads nothing, so
every call to it waits until its caller gives up. Needs python3-dbus."""
import signal
import sys

import dbus

bus = dbus.bus.BusConnection(sys.argv[1])
if bus.request_name("org.freedesktop.secrets", dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    sys.exit("org.freedesktop.secrets has another owner")
print("ready", flush=True)
signal.pause()
