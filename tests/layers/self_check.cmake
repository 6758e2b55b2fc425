# check_layers.cmake on a small tree with known faults: it must fail and name
# each of them by file and line, and nothing else.
#   cmake -DSCRIPT=<check_layers.cmake> -DFIXTURE=<tree> -P self_check.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${CMAKE_COMMAND}" -DSRC=${FIXTURE} -P "${SCRIPT}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(status EQUAL 0)
  message(FATAL_ERROR "the tree with faults passed")
endif()

set(expected
  # up a floor
  "src/storage/day_rows.h:9: storage may not include logger (\"logger/probe_status.h\")"
  # chart/gui is a module of its own, above chart; each include is named at
  # its own line, not at a comment that quotes it
  "src/chart/lines.cpp:4: chart may not include chart/gui (\"chart/gui/probe_lines.h\")"
  "src/chart/lines.cpp:5: chart may not include chart/gui (\"chart/gui/probe_lines.h\")"
  # sideways, between two floors on the model
  "src/core/worker.cpp:4: core may not include history (\"history/day_list.h\")"
  # a module the table does not know
  "src/spare/spare.cpp: module spare is not in the table"
  "5 fault(s) against the layers")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not reported: ${line}")
  endif()
endforeach()
string(REGEX MATCHALL "may not include|is not in the table" reports "${out}")
list(LENGTH reports count)
if(NOT count EQUAL 5)
  message(FATAL_ERROR "${count} faults reported, 5 expected")
endif()
