# Runs cmake/CheckCommandRoutes.cmake over this small tree and checks that it
# fails with exactly the faults the tree holds (cmake -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR} -P ${SOURCE_DIR}/cmake/CheckCommandRoutes.cmake
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(APPEND out "${err}")
# CMake wraps long messages: compare without line breaks and indents.
string(REGEX REPLACE "[ \n]+" " " flat "${out}")
set(problems "")
if(rc EQUAL 0)
  string(APPEND problems "the check passed a tree with faults\n")
endif()
set(expected
  "frame/Posts.cpp:2: a command posted by number"
  "preview/Page.cpp:2: a page link that names a command by number"
  "preview/Page.cpp:3: a command list that posts a command by number"
  "preview/Page.cpp:4: a page link that names a command by number"
  "section/Menu.cpp:3: a menu event made in code"
  "stresstest/Monkey.cpp:2: a command given by a number written out")
foreach(line IN LISTS expected)
  string(FIND "${flat}" "${line}" at)
  if(at LESS 0)
    string(APPEND problems "not reported: ${line}\n")
  endif()
endforeach()
foreach(fine IN ITEMS "frame/Posts.cpp:3" "preview/Page.cpp:6" "section/Menu.cpp:7" "stresstest/Monkey.cpp:4"
                      "common/CommandRegistry.cpp" "app/Clean.cpp" "tests/Fake.cpp")
  string(FIND "${flat}" "${fine}" at)
  if(at GREATER_EQUAL 0)
    string(APPEND problems "reported although fine: ${fine}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}The check said:\n${out}")
endif()
message(STATUS "The command-route check fails on each fault of the fixture and on nothing else.")
