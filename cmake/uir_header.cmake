# Writes the constants header of the resource file: one "constexpr int NAME = number;" for each panel,
# control, menu bar, menu, menu item and separator line ("<keyword> NAME number ...").
# Run as: cmake -DUIR=marsolt.uir -DOUT=marsolt_uir.h -P uir_header.cmake
file(STRINGS "${UIR}" lines)
set(body "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(panel|control|menubar|menu|item|separator)[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([0-9]+)")
    string(APPEND body "constexpr int ${CMAKE_MATCH_2} = ${CMAKE_MATCH_3}; // ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
set(text "// Generated from marsolt.uir at build time; edit the resource file, not this header.\n#pragma once\n\n${body}")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
