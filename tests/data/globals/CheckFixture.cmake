# Runs cmake/CheckGlobals.cmake over this small tree and checks that it
# fails with exactly the faults the tree holds (cmake -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../CheckFixtures.cmake)
nomyra_check_fixture(
  CHECK ${SOURCE_DIR}/cmake/CheckGlobals.cmake
  TREE ${CMAKE_CURRENT_LIST_DIR}
  EXPECTED
    "core/State.h: g_Undocumented is not listed"
    "core/State.h: g_Elsewhere is not listed"
    "docs/ARCHITECTURE.md lists g_Gone, which no header declares"
    "core/State.cpp:3: g_nNoReason is a file-scope variable without the line above"
    "core/State.cpp:8: g_alsoNoReason is a file-scope variable without the line above"
  FINE "g_Known" "g_kConst" "g_TestOnly" "g_pKept" "g_bKeptToo" "g_nParameter" "State.cpp:12")
message(STATUS "The program-wide variable check fails on each fault of the fixture and on nothing else.")
