# Fails on any `#include "<module>/..."` under a source folder that the table
# below does not allow, naming the file and the line:
#   cmake -DSRC=<folder> -P check_layers.cmake
# A module may include itself and the modules listed beside it: those of the
# floors below its own (kaldo_base, kaldo_model, then kaldo_acquisition,
# kaldo_files and kaldo_chart side by side, kaldo_logger, kaldo_gui; see the
# top CMakeLists.txt) and, within a floor, the few pairs the code needs.
# Files directly in the folder are their own module, by file name.
cmake_minimum_required(VERSION 3.25)

set(LAYERS
  "common:"
  "i18n: common"
  "model: common i18n"
  "orvik_bus_at: common i18n model"
  "serial: common i18n model"
  "core: common i18n model orvik_bus_at serial"
  "storage: common i18n model"
  "settings: common i18n model"
  "history: common i18n model storage settings"
  "chart: common i18n model"
  "logger: common i18n model orvik_bus_at serial core storage settings history"
  "secrets: common"
  "notify: common i18n model orvik_bus_at serial core storage settings history logger secrets"
  "mqtt: common i18n model orvik_bus_at serial core storage settings history logger"
  "chart/gui: common i18n model chart"
  "report: common i18n model storage settings history chart logger chart/gui"
  "app: common i18n model orvik_bus_at serial core storage settings history chart logger chart/gui report notify secrets mqtt"
  "kaldo8_logger.cpp: app"
)

if(NOT SRC OR NOT IS_DIRECTORY "${SRC}")
  message(FATAL_ERROR "usage: cmake -DSRC=<source folder> -P check_layers.cmake")
endif()

set(modules "")
foreach(row IN LISTS LAYERS)
  string(REGEX MATCH "^([^:]+):(.*)$" _ "${row}")
  set(module "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" allowed)
  separate_arguments(allowed UNIX_COMMAND "${allowed}")
  list(APPEND modules "${module}")
  set("allowed:${module}" "${module};${allowed}")
endforeach()

# The module of a path below the folder: its first two parts when they name
# a module ("chart/gui"), else its first part; a file at the top is its own.
function(module_of path out)
  string(REGEX MATCH "^([^/]+)/([^/]+)/" two "${path}")
  if(two AND "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}" IN_LIST modules)
    set(${out} "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    string(REGEX REPLACE "/.*" "" first "${path}")
    set(${out} "${first}" PARENT_SCOPE)
  endif()
endfunction()

get_filename_component(root "${SRC}" ABSOLUTE)
get_filename_component(shown_root "${root}/.." ABSOLUTE)
file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*.h" "${root}/*.cpp")
list(SORT files)
set(faults 0)
foreach(file IN LISTS files)
  module_of("${file}" from)
  file(RELATIVE_PATH shown "${shown_root}" "${root}/${file}")
  if(NOT from IN_LIST modules)
    message("${shown}: module ${from} is not in the table of check_layers.cmake")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  set(include_line "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*/[^\"]*)\"")
  file(STRINGS "${root}/${file}" includes REGEX "${include_line}")
  if(NOT includes)
    continue()
  endif()
  # Line numbers: each include is looked for as a whole line, after the one
  # before it (a comment may quote an include).
  file(READ "${root}/${file}" text)
  set(rest "\n${text}")
  set(line 0)
  foreach(include IN LISTS includes)
    string(FIND "${rest}" "\n${include}" at)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks count)
    math(EXPR line "${line} + ${count}")
    string(LENGTH "${include}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)

    string(REGEX MATCH "${include_line}" _ "${include}")
    set(path "${CMAKE_MATCH_1}")
    module_of("${path}" to)
    if(NOT to IN_LIST "allowed:${from}")
      message("${shown}:${line}: ${from} may not include ${to} (\"${path}\")")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} fault(s) against the layers")
endif()
list(LENGTH files checked)
message("layers: ${checked} files, every include allowed")
