# Writes one script as a C++ header: kelvo::scripts::NAME, a string_view over the file's text.
# Usage: cmake -DIN=file.js -DOUT=file.hpp -DNAME=identifier -P embed_script.cmake
file(READ "${IN}" text)
string(FIND "${text}" ")kelvo_js\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string delimiter")
endif()
file(WRITE "${OUT}.tmp" "#pragma once\n// Generated from ${IN}\n#include <string_view>\nnamespace kelvo::scripts {\ninline constexpr std::string_view ${NAME} = R\"kelvo_js(${text})kelvo_js\";\n}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
