# Runs cmake/CheckFileChoosers.cmake over this small tree and checks that it
# fails with exactly the faults the tree holds (cmake -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../CheckFixtures.cmake)
nomyra_check_fixture(
  CHECK ${SOURCE_DIR}/cmake/CheckFileChoosers.cmake
  TREE ${CMAKE_CURRENT_LIST_DIR}
  EXPECTED
    "corpus/ui/Dialog.cpp:2: a chooser beside"
    "corpus/ui/Dialog.cpp:3: a chooser beside"
    "corpus/ui/Dialog.cpp:4: a chooser beside"
    "corpus/ui/Dialog.cpp:5: a chooser beside"
    "corpus/ui/Dialog.cpp:6: a chooser beside"
  FINE
    "corpus/ui/Dialog.cpp:7" "corpus/ui/Dialog.cpp:8" "corpus/ui/Dialog.cpp:9" "app/main" "common/ui" "tests/Fake"
  FAULTS ": a chooser beside" 5)
message(STATUS "The chooser check fails on each fault of the fixture and on nothing else.")
