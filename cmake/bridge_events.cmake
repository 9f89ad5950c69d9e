# The DOM events between the shell and the web client, as src/shell/scripts/bridge.json names them.
# kelvo_bridge_events(<bridge.json text> <keys variable> <names variable>) sets both lists in the file's
# order: the keys ("sessionState"), which the web client and the page scripts use, and the event names
# ("kelvo-session"). A name must be fit to write into a script's string and a C++ string as it is.
function(kelvo_bridge_events json keys_variable names_variable)
  string(JSON count LENGTH "${json}" events)
  set(keys)
  set(names)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON key MEMBER "${json}" events ${index})
      string(JSON name GET "${json}" events ${key})
      if(NOT key MATCHES "^[a-z][A-Za-z0-9]*$" OR NOT name MATCHES "^[a-z][a-z0-9-]*$")
        message(FATAL_ERROR "bridge.json: events.${key} is not a lower-case name with hyphens: ${name}")
      endif()
      list(APPEND keys ${key})
      list(APPEND names ${name})
    endforeach()
  endif()
  set(${keys_variable} ${keys} PARENT_SCOPE)
  set(${names_variable} ${names} PARENT_SCOPE)
endfunction()
