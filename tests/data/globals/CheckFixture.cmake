# Runs cmake/CheckGlobals.cmake over this small tree and checks that it
# fails with exactly the faults the tree holds (cmake -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR} -P ${SOURCE_DIR}/cmake/CheckGlobals.cmake
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(APPEND out "${err}")
# CMake wraps long messages: compare without line breaks and indents.
string(REGEX REPLACE "[ \n]+" " " flat "${out}")
set(problems "")
if(rc EQUAL 0)
  string(APPEND problems "the check passed a tree with faults\n")
endif()
set(expected
  "core/State.h: g_Undocumented is not listed"
  "core/State.h: g_Elsewhere is not listed"
  "docs/ARCHITECTURE.md lists g_Gone, which no header declares")
foreach(line IN LISTS expected)
  string(FIND "${flat}" "${line}" at)
  if(at LESS 0)
    string(APPEND problems "not reported: ${line}\n")
  endif()
endforeach()
foreach(fine IN ITEMS "g_Known" "g_kConst" "g_TestOnly")
  string(FIND "${flat}" "${fine}" at)
  if(at GREATER_EQUAL 0)
    string(APPEND problems "reported although documented or a test's: ${fine}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}The check said:\n${out}")
endif()
message(STATUS "The program-wide variable check fails on each fault of the fixture and on nothing else.")
