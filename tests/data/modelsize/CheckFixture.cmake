# Runs cmake/CheckModelSize.cmake over the fixture tree tree/ and checks that
# it fails on the one class past the bound and the one accessor that hands
# out a set to change, and on nothing else
# (cmake -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../CheckFixtures.cmake)
nomyra_check_fixture(
  CHECK ${SOURCE_DIR}/cmake/CheckModelSize.cmake
  TREE ${CMAKE_CURRENT_LIST_DIR}/tree
  EXPECTED
    "section/FixtureRows.h: tcFixtureRows declares 33 methods, more than 32"
    "section/FixtureMarks.h: TaggedToChange() hands out std::vector<int>& to change"
  FINE
    "tcFixtureMarks declares" "tcFixtureOther" "tcFixtureModel" "tsHeld" "Tagged()" "Rows()" "Marks()"
  FAULTS "(declares [0-9]+ methods|hands out [^ ]+ to change)" 2)
message(STATUS "The model size check fails on the class past its bound and the state handed out, and on nothing else.")
