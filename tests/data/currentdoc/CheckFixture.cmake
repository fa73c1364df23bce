# Runs cmake/CheckCurrentDocument.cmake over this small tree and checks
# that it fails with exactly the faults the tree holds (cmake
# -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../CheckFixtures.cmake)
nomyra_check_fixture(
  CHECK ${SOURCE_DIR}/cmake/CheckCurrentDocument.cmake
  TREE ${CMAKE_CURRENT_LIST_DIR}
  EXPECTED
    "section/ui/Window.cpp:3: GetCurrentDoc"
    "common/Logic.h:2: GetCurrentIO"
    "common/Logic.cpp:7: GetCurrentDoc"
    "tools/Gone.cpp: listed in cmake/CurrentDocumentReaders.txt but reads the open document no more"
  FINE "app/main" "frame/ui" "tools/Listed.cpp" "AppContext.h" "tests/Fake.cpp" "Logic.cpp:1:" "Logic.cpp:3:"
       "Logic.cpp:4:"
  FAULTS "[A-Za-z/]+\\.(cpp|h)(:[0-9]+: GetCurrent(Doc|IO)|: listed)" 4)
message(STATUS "The current-document check fails on each fault of the fixture and on nothing else.")
