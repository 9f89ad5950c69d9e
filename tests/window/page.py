#!/usr/bin/python3
"""Reads and works the program's page through the accessibility tree, as a person would with a mouse and
a keyboard: controls are found by role and name, then clicked and typed into with xdotool.

  page.py wait ROLE NAME [SECONDS]     an element with this role and name is on screen
  page.py click ROLE NAME [SECONDS]    clicks the middle of it
  page.py text ROLE NAME [SECONDS]     prints the text it shows
  page.py box ROLE NAME [SECONDS]      prints its place on screen, "X Y WIDTH HEIGHT", for a drag to aim at
  page.py fill ROLE NAME TEXT          clicks into the field, replaces its text by typing TEXT
  page.py first SECONDS ROLE NAME...   prints the name of the first of these elements to be on screen
  page.py holds SECONDS TEXT           some element's own text holds TEXT (on screen or scrolled away)
  page.py frames ROLE                  for each window shown: its width, its title and how many elements
                                       of ROLE it shows, one line each, tab-separated
  page.py dump                         prints the tree (roles and names), for a failing test's output

ROLE is an AT-SPI role name ("push button", "heading", "entry", "password text"...); NAME is matched whole,
and * matches any name (a toolkit's own dialog, titled in the desktop's language).
Exits 1 when the element is not found in time.
"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APPLICATION = "Kelvo"
MAX_DEPTH = 60


def applications():
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_name() == APPLICATION:
            yield application


def walk(node, depth=0, into_documents=True):
    if node is None or depth > MAX_DEPTH:
        return
    yield node, depth
    try:
        count = node.get_child_count()
        if not into_documents and node.get_role_name() == "document web":
            return
    except gi.repository.GLib.Error:
        return
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except gi.repository.GLib.Error:
            continue
        yield from walk(child, depth + 1, into_documents)


def showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except gi.repository.GLib.Error:
        return False


def find(role, name):
    # A page's title is its document's name, which the page sets once the screen it names is drawn: looking
    # for a document reads the documents alone, never what they show, which the page may be replacing.
    for application in applications():
        for node, _ in walk(application, into_documents=role != "document web"):
            try:
                if node.get_role_name() == role and name in ("*", node.get_name()) and showing(node):
                    return node
            except gi.repository.GLib.Error:
                continue
    return None


def wait_for(role, name, seconds):
    deadline = time.monotonic() + seconds
    while True:
        node = find(role, name)
        if node is not None:
            return node
        if time.monotonic() > deadline:
            sys.exit(f"page: no {role} named {name!r} after {seconds} s")
        time.sleep(0.1)


def settled_box(node):
    """Its place on screen once it stops moving (panes slide in)."""
    box = node.get_extents(Atspi.CoordType.SCREEN)
    for _ in range(50):
        time.sleep(0.1)
        again = node.get_extents(Atspi.CoordType.SCREEN)
        if (again.x, again.y, again.width, again.height) == (box.x, box.y, box.width, box.height):
            break
        box = again
    return box


def inside(box, view):
    return view.x <= box.x and view.y <= box.y and box.x + box.width <= view.x + view.width and box.y + box.height <= view.y + view.height


def in_view(node):
    """It lies whole inside each page that holds it, as shown: a scroll would not move it."""
    try:
        box, documents = node.get_extents(Atspi.CoordType.SCREEN), 0
        parent = node.get_parent()
        while parent is not None:
            if parent.get_role_name() == "document web":
                if not inside(box, parent.get_extents(Atspi.CoordType.SCREEN)):
                    return False
                documents += 1
            parent = parent.get_parent()
        return documents > 0
    except gi.repository.GLib.Error:
        return False


def click(node):
    if not in_view(node):
        try:
            node.scroll_to(Atspi.ScrollType.ANYWHERE)
            time.sleep(0.2)
        except gi.repository.GLib.Error:
            pass  # the toolkit cannot scroll it
    box = settled_box(node)
    if box.width <= 0 or box.height <= 0:
        sys.exit(f"page: {node.get_role_name()} {node.get_name()!r} has no size on screen")
    x, y = box.x + box.width // 2, box.y + box.height // 2
    # xdotool's --sync waits for the pointer to move, some 17 s when it is already there: it then only clicks.
    pointer = subprocess.run(["xdotool", "getmouselocation", "--shell"], check=True, capture_output=True, text=True).stdout
    if f"X={x}\nY={y}\n" in pointer:
        subprocess.run(["xdotool", "click", "1"], check=True)
    else:
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)


def plain_spaces(text):
    """The text with the page's no-break spaces (French typography puts them around ":", "«", "»"…) as plain ones."""
    return text.replace("\u00a0", " ").replace("\u202f", " ")


def field_text(node):
    try:
        if "Text" not in node.get_interfaces():
            return None
        # Embedded objects (icons, links) stand in the text as U+FFFC.
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)).replace("\ufffc", "")
    except gi.repository.GLib.Error:
        return None


def shown_text(node):
    """Its own text, or its children's one a line: a group's text holds only stand-ins for them."""
    own = field_text(node)
    if own and own.strip():
        return own
    try:
        children = [node.get_child_at_index(index) for index in range(node.get_child_count())]
    except gi.repository.GLib.Error:
        return ""
    return "\n".join(text for text in (shown_text(child) for child in children if child is not None) if text)


def wait_for_text(field, text, still_seconds=5):
    """The page takes typed keys at its own pace, slowly on a busy machine: the next click must not overtake
    them. A password field shows one mask character per typed one. Returns what the field holds once it has
    stopped changing without being the text (a key lost on the way)."""
    held, since = None, time.monotonic()
    while True:
        shown = field_text(field)
        if shown == text or (shown is not None and field.get_role_name() == "password text" and len(shown) == len(text)):
            return None
        if shown != held:
            held, since = shown, time.monotonic()
        elif time.monotonic() - since > still_seconds:
            return shown
        time.sleep(0.05)


def dump():
    for application in applications():
        for node, depth in walk(application):
            try:
                text = field_text(node)
                shown = f" {text!r}" if text and text != node.get_name() else ""
                print("  " * depth + f"{node.get_role_name()}: {node.get_name()!r}{shown}")
            except gi.repository.GLib.Error:
                continue


def frames(role):
    for application in applications():
        for index in range(application.get_child_count()):
            window = application.get_child_at_index(index)
            if window is None or not showing(window):
                continue
            held = 0
            for node, _ in walk(window):
                try:
                    held += node.get_role_name() == role and showing(node)
                except gi.repository.GLib.Error:
                    continue
            width = window.get_extents(Atspi.CoordType.SCREEN).width
            print(f"{width}\t{window.get_name()}\t{held}")


def main(argv):
    command, arguments = argv[1], argv[2:]
    if command == "dump":
        dump()
    elif command == "frames":
        frames(arguments[0])
    elif command in ("wait", "click", "text", "box"):
        seconds = float(arguments[2]) if len(arguments) > 2 else 20
        node = wait_for(arguments[0], arguments[1], seconds)
        if command == "click":
            click(node)
        elif command == "text":
            print(shown_text(node))
        elif command == "box":
            box = settled_box(node)
            print(box.x, box.y, box.width, box.height)
    elif command == "first":
        seconds, pairs = float(arguments[0]), list(zip(arguments[1::2], arguments[2::2]))
        deadline = time.monotonic() + seconds
        while True:
            for role, name in pairs:
                if find(role, name) is not None:
                    print(name)
                    return
            if time.monotonic() > deadline:
                sys.exit(f"page: none of {[name for _, name in pairs]!r} after {seconds} s")
            time.sleep(0.1)
    elif command == "holds":
        seconds, text = float(arguments[0]), plain_spaces(arguments[1])
        deadline = time.monotonic() + seconds
        while not any(text in plain_spaces(field_text(node) or "") for application in applications() for node, _ in walk(application)):
            if time.monotonic() > deadline:
                sys.exit(f"page: no element holds {text!r} after {seconds} s")
            time.sleep(0.5)
    elif command == "fill":
        role, name, text = arguments
        field = wait_for(role, name, 20)
        # xdotool types a character missing from the keyboard map by remapping a spare key for it, which a
        # busy X server can miss: such a lost character is typed again with the whole text.
        for attempt in range(3):
            click(field)
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True)
            subprocess.run(["xdotool", "type", "--clearmodifiers", "--delay", "15", text], check=True)
            shown = wait_for_text(field, text)
            if shown is None:
                break
        else:
            sys.exit(f"page: the field {field.get_name()!r} holds {shown!r} after typing")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
