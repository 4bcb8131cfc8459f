"""The program's windows as a screen reader sees them: the AT-SPI tree that Qt publishes on
the accessibility bus, read with dbus-send (no bindings beyond the standard library).

Widgets are found by role, by their fixed texts and by where they sit, never by the
program's internals, so the run looks at what a person (or a screen reader) would.
"""

import re
import subprocess

from e2e_desktop import Failure

ACCESSIBLE = "org.a11y.atspi.Accessible"


class Node:
    def __init__(self, path, role, name, parent):
        self.path = path
        self.role = role
        self.name = name
        self.parent = parent
        self.children = []

    def descendants(self):
        for child in self.children:
            yield child
            yield from child.descendants()

    def find(self, role, name=None):
        for node in self.descendants():
            if node.role == role and (name is None or node.name == name):
                return node
        return None

    def ancestor(self, role):
        node = self.parent
        while node is not None and node.role != role:
            node = node.parent
        return node

    def __repr__(self):
        return f"<{self.role} {self.name!r} {self.path.rsplit('/', 1)[-1]}>"


def _string_of(reply):
    """The string of a dbus-send reply: everything between the first 'string "' and the last quote."""
    start = reply.find('string "')
    if start < 0:
        return None
    return reply[start + 8:reply.rindex('"')]


class Accessibility:
    def __init__(self, bus_address):
        self._bus = bus_address
        self.app = None  # bus name of the program

    def _call(self, path, method, *args, dest=None):
        result = subprocess.run(["dbus-send", "--bus=" + self._bus, "--print-reply", "--dest=" + (dest or self.app),
                                 path, method, *args], capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            raise Failure(f"AT-SPI {method} on {path}: {result.stderr.strip()}")
        return result.stdout

    def find_application(self, name):
        """Bus name of the registered application called name, or None."""
        reply = self._call("/org/a11y/atspi/accessible/root", ACCESSIBLE + ".GetChildren",
                           dest="org.a11y.atspi.Registry")
        for bus_name in re.findall(r'string "([^"]+)"', reply):
            try:
                reply = self._call("/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties.Get",
                                   "string:" + ACCESSIBLE, "string:Name", dest=bus_name)
            except Failure:
                continue  # an application that has gone meanwhile
            if _string_of(reply) == name:
                self.app = bus_name
                return bus_name
        return None

    def children(self, path):
        return re.findall(r'object path "([^"]+)"', self._call(path, ACCESSIBLE + ".GetChildren"))

    def name(self, path):
        return _string_of(self._call(path, "org.freedesktop.DBus.Properties.Get", "string:" + ACCESSIBLE, "string:Name"))

    def role(self, path):
        return _string_of(self._call(path, ACCESSIBLE + ".GetRoleName"))

    def text(self, path):
        """The whole text of a text widget (an entry, the activity log, the overlay's messages)."""
        return _string_of(self._call(path, "org.a11y.atspi.Text.GetText", "int32:0", "int32:-1"))

    def extents(self, path):
        """(left, top, width, height) on the screen."""
        values = re.findall(r"int32 (-?\d+)", self._call(path, "org.a11y.atspi.Component.GetExtents", "uint32:0"))
        return tuple(int(v) for v in values[:4])

    def centre(self, path):
        left, top, width, height = self.extents(path)
        if width <= 0 or height <= 0:
            raise Failure(f"{path} has no place on the screen")
        return left + width // 2, top + height // 2

    def tree(self, path="/org/a11y/atspi/accessible/root", parent=None):
        """The tree under path. Long drop-down lists (the voice menus) are left unread."""
        node = Node(path, self.role(path), self.name(path), parent)
        kids = self.children(path)
        if node.role == "list" and len(kids) > 12:
            return node
        for kid in kids:
            node.children.append(self.tree(kid, node))
        return node
