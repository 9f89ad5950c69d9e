# Writes one binary file as a C++ header: kelvo::resources::NAME, a std::array of its bytes.
# Usage: cmake -DIN=file.png -DOUT=file.hpp -DNAME=identifier -P embed_binary.cmake
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT}.tmp" "#pragma once\n// Generated from ${IN}\n#include <array>\n#include <cstdint>\nnamespace kelvo::resources {\ninline constexpr std::array<std::uint8_t, ${size}> ${NAME}{${bytes}};\n}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
