#!/usr/bin/python3
"""The test's own desktop portal on the session bus, offering only the GlobalShortcuts interface.

  fake_portal.py serve          serves the portal: "ready", then one line per event:
                                "session <path>", "bound <id> <preferred trigger> <description>" for each
                                shortcut a session binds, "closed <path>"
  fake_portal.py press ID       has the portal tell the session that bound ID last that the user pressed
                                and released its trigger (Activated, then Deactivated)
"""
import sys

from gi.repository import Gio, GLib

NAME = 'org.freedesktop.portal.Desktop'
PATH = '/org/freedesktop/portal/desktop'
SHORTCUTS = 'org.freedesktop.portal.GlobalShortcuts'
CONTROL = 'org.kelvo.test.FakePortal'
XML = f'''<node>
<interface name="{SHORTCUTS}">
  <method name="CreateSession">
    <arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <method name="BindShortcuts">
    <arg type="o" direction="in"/><arg type="a(sa{{sv}})" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{{sv}}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{{sv}}"/></signal>
  <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{{sv}}"/></signal>
  <property name="version" type="u" access="read"/>
</interface>
<interface name="{CONTROL}">
  <method name="Press"><arg type="s" direction="in"/></method>
</interface>
</node>'''
SESSION_XML = '''<node><interface name="org.freedesktop.portal.Session"><method name="Close"/></interface></node>'''

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def serve():
    sessions = {}  # path: registration id
    bindings = {}  # shortcut id: session path that bound it last
    session_info = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]

    def handle(kind, sender, token):
        # Where the portal puts a request or a session: named after the caller and the token it chose.
        return f'{PATH}/{kind}/{sender[1:].replace(".", "_")}/{token}'

    def respond(request, results):
        # Real portals answer after the method returns, on the request's own path.
        GLib.idle_add(lambda: bus.emit_signal(None, request, 'org.freedesktop.portal.Request', 'Response',
                                              GLib.Variant('(ua{sv})', (0, results))) and False)

    def on_session_call(connection, sender, path, interface, method, args, invocation):
        connection.unregister_object(sessions.pop(path))
        print('closed', path, flush=True)
        invocation.return_value(None)

    def on_call(connection, sender, path, interface, method, args, invocation):
        if method == 'CreateSession':
            (options,) = args.unpack()
            request = handle('request', sender, options['handle_token'])
            session = handle('session', sender, options['session_handle_token'])
            sessions[session] = bus.register_object(session, session_info, on_session_call, None, None)
            print('session', session, flush=True)
            invocation.return_value(GLib.Variant('(o)', (request,)))
            respond(request, {'session_handle': GLib.Variant('s', session)})
        elif method == 'BindShortcuts':
            session, shortcuts, _, options = args.unpack()
            for shortcut_id, properties in shortcuts:
                bindings[shortcut_id] = session
                print('bound', shortcut_id, properties['preferred_trigger'], properties['description'], flush=True)
            request = handle('request', sender, options['handle_token'])
            invocation.return_value(GLib.Variant('(o)', (request,)))
            bound = [(shortcut_id, {'description': GLib.Variant('s', properties['description']),
                                    'trigger_description': GLib.Variant('s', properties['preferred_trigger'])})
                     for shortcut_id, properties in shortcuts]
            respond(request, {'shortcuts': GLib.Variant('a(sa{sv})', bound)})
        elif method == 'Press':
            (shortcut_id,) = args.unpack()
            for signal in ('Activated', 'Deactivated'):
                bus.emit_signal(None, PATH, SHORTCUTS, signal,
                                GLib.Variant('(osta{sv})', (bindings[shortcut_id], shortcut_id, 0, {})))
            invocation.return_value(None)

    for info in Gio.DBusNodeInfo.new_for_xml(XML).interfaces:
        bus.register_object(PATH, info, on_call, lambda *_: GLib.Variant('u', 1), None)
    reply = bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'RequestName',
                          GLib.Variant('(su)', (NAME, 4)), GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, 5000)
    if reply.unpack()[0] != 1:
        sys.exit('the portal name is taken')
    print('ready', flush=True)
    GLib.MainLoop().run()


def main(command, *args):
    if command == 'serve':
        serve()
    elif command == 'press':
        bus.call_sync(NAME, PATH, CONTROL, 'Press', GLib.Variant('(s)', args), None, Gio.DBusCallFlags.NONE, 5000)
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(*sys.argv[1:])
