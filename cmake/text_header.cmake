# Writes a header that holds a text file as one string constant, so that a table the program needs is
# part of the program: "constexpr char NAME[] = R"(...)";".
# Run as: cmake -DIN=table.tsv -DOUT=table.h -DNAME=kTable -P text_header.cmake
file(READ "${IN}" content)
string(FIND "${content}" ")MARSOLT_TEXT\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the raw string's closing sequence")
endif()
get_filename_component(source "${IN}" NAME)
set(text "// Generated from resources/${source} at build time; edit that file, not this header.\n#pragma once\n\nconstexpr char ${NAME}[] = R\"MARSOLT_TEXT(${content})MARSOLT_TEXT\";\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
