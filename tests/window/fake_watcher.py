#!/usr/bin/python3
"""The test's own StatusNotifierWatcher on the session bus, and a client for the items registered with it.

  fake_watcher.py serve                      serves the watcher: "ready", then "registered <bus name> <path>"
                                             for each item that registers
  fake_watcher.py item NAME PATH             the item's properties: "<property> <value>" a line
  fake_watcher.py menu NAME PATH             the labels of the item's menu entries, one a line, a submenu's
                                             indented (separators left out)
  fake_watcher.py click NAME PATH LABEL      clicks the menu entry with that label, as a host does
  fake_watcher.py call NAME PATH METHOD      calls the item's METHOD (Activate, SecondaryActivate) at (0, 0)
"""
import sys

from gi.repository import Gio, GLib

WATCHER = 'org.kde.StatusNotifierWatcher'
ITEM = 'org.kde.StatusNotifierItem'
MENU = 'com.canonical.dbusmenu'
WATCHER_XML = f'''<node><interface name="{WATCHER}">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>'''

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(name, path, interface, method, args=None, reply=None):
    return bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000).unpack()


def serve():
    items = []

    def on_call(connection, sender, path, interface, method, args, invocation):
        if method == 'RegisterStatusNotifierItem':
            # An item names its object path, or its bus name when it lives at the usual path.
            service = args.unpack()[0]
            item_path = service if service.startswith('/') else '/StatusNotifierItem'
            items.append(f'{sender}{item_path}')
            print('registered', sender, item_path, flush=True)
            connection.emit_signal(None, '/StatusNotifierWatcher', WATCHER, 'StatusNotifierItemRegistered',
                                   GLib.Variant('(s)', (items[-1],)))
        invocation.return_value(None)

    def on_property(connection, sender, path, interface, name):
        return {
            'RegisteredStatusNotifierItems': GLib.Variant('as', items),
            'IsStatusNotifierHostRegistered': GLib.Variant('b', True),
            'ProtocolVersion': GLib.Variant('i', 0),
        }[name]

    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    bus.register_object('/StatusNotifierWatcher', info, on_call, on_property, None)
    if call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'RequestName',
            GLib.Variant('(su)', (WATCHER, 4)), '(u)')[0] != 1:
        sys.exit('the watcher name is taken')
    print('ready', flush=True)
    GLib.MainLoop().run()


def menu_entries(name, path):
    """(id, label, depth) of every entry of the item's menu, in order."""
    menu_path = call(name, path, 'org.freedesktop.DBus.Properties', 'Get', GLib.Variant('(ss)', (ITEM, 'Menu')))[0]
    layout = call(name, menu_path, MENU, 'GetLayout', GLib.Variant('(iias)', (0, -1, ['label', 'type'])),
                  '(u(ia{sv}av))')[1]

    def walk(node, depth):
        entry_id, properties, children = node
        if depth >= 0 and properties.get('type') != 'separator':
            yield entry_id, properties.get('label', ''), depth
        for child in children:
            yield from walk(child, depth + 1)

    return menu_path, list(walk(layout, -1))


def main(command, *args):
    if command == 'serve':
        serve()
    elif command == 'item':
        name, path = args
        for key in ('Id', 'Title', 'Status', 'IconName'):
            value = call(name, path, 'org.freedesktop.DBus.Properties', 'Get', GLib.Variant('(ss)', (ITEM, key)))[0]
            print(key, value)
    elif command == 'menu':
        for _, label, depth in menu_entries(*args)[1]:
            print('  ' * depth + label)
    elif command == 'click':
        name, path, label = args
        menu_path, entries = menu_entries(name, path)
        entry_id = next(entry_id for entry_id, text, _ in entries if text == label)
        call(name, menu_path, MENU, 'Event', GLib.Variant('(isvu)', (entry_id, 'clicked', GLib.Variant('i', 0), 0)))
    elif command == 'call':
        name, path, method = args
        call(name, path, ITEM, method, GLib.Variant('(ii)', (0, 0)))
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(*sys.argv[1:])
