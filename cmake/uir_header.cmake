# Writes the constants header of the resource file: one "constexpr int NAME = number;" for each panel,
# control, menu bar, menu, menu item and separator line ("<keyword> NAME number ...").
# Run as: cmake -DUIR=marsolt.uir -DOUT=marsolt_uir.h -P uir_header.cmake
file(STRINGS "${UIR}" lines)
# It also lists the panels and menu bars, so that the program can tell at start-up a resource file that
# lost some of them (cut at a line between two panels) instead of failing when a dialog is first opened.
set(body "")
set(parts "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(panel|control|menubar|menu|item|separator)[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([0-9]+)")
    string(APPEND body "constexpr int ${CMAKE_MATCH_2} = ${CMAKE_MATCH_3}; // ${CMAKE_MATCH_1}\n")
    if(CMAKE_MATCH_1 STREQUAL "panel")
      string(APPEND parts "    {\"${CMAKE_MATCH_2}\", ${CMAKE_MATCH_3}, false},\n")
    elseif(CMAKE_MATCH_1 STREQUAL "menubar")
      string(APPEND parts "    {\"${CMAKE_MATCH_2}\", ${CMAKE_MATCH_3}, true},\n")
    endif()
  endif()
endforeach()
set(table "\nstruct UirPart {\n  const char* name;\n  int number;\n  bool menuBar;\n};\n")
string(APPEND table "// Every panel and menu bar of the resource file.\ninline constexpr UirPart kUirParts[] = {\n${parts}};\n")
set(text "// Generated from marsolt.uir at build time; edit the resource file, not this header.\n#pragma once\n\n${body}${table}")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
