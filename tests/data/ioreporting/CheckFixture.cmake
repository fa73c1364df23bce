# Runs cmake/CheckIOReporting.cmake over the fixture tree tree/ and checks
# that it fails with exactly the faults the tree holds (cmake
# -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
set(fixture ${CMAKE_CURRENT_LIST_DIR}/tree)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} -P ${SOURCE_DIR}/cmake/CheckIOReporting.cmake
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(APPEND out "${err}")
set(problems "")
if(rc EQUAL 0)
  string(APPEND problems "the check passed a tree with faults\n")
endif()
set(expected
  "import/Steps.cpp:5: tcProgressDialog: a progress window"
  "export/Notice.cpp:5: tcBusyNoticeScope: a busy notice"
  "export/Notice.cpp:5: tMessageBox: a message box"
  "storage/cache/Load.cpp:5: kwLogVisibleWarning: a warning the user must see")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at LESS 0)
    string(APPEND problems "not reported: ${line}\n")
  endif()
endforeach()
# Reported once each, and nothing else: four fault lines in all.
string(REGEX MATCHALL "[a-z/]+\\.cpp:[0-9]+: [A-Za-z]+: " lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 4)
  string(APPEND problems "reported ${count} faults, not 4\n")
endif()
foreach(fine IN ITEMS "import/ui/Window.cpp" "network/Client.cpp" "common/Other.cpp" "Load.cpp:7")
  string(FIND "${out}" "${fine}" at)
  if(at GREATER_EQUAL 0)
    string(APPEND problems "reported although it is allowed: ${fine}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}The check said:\n${out}")
endif()
message(STATUS "The reporting check fails on each fault of the fixture and on nothing else.")
