# Runs cmake/CheckModelSize.cmake over the fixture tree tree/ and checks that
# it fails on the one class past the bound and on nothing else
# (cmake -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../CheckFixtures.cmake)
nomyra_check_fixture(
  CHECK ${SOURCE_DIR}/cmake/CheckModelSize.cmake
  TREE ${CMAKE_CURRENT_LIST_DIR}/tree
  EXPECTED
    "section/FixtureRows.h: tcFixtureRows declares 33 methods, more than 32"
  FINE
    "tcFixtureMarks" "tcFixtureOther" "tcFixtureModel" "tsHeld"
  FAULTS "declares [0-9]+ methods" 1)
message(STATUS "The model size check fails on the class past its bound and on nothing else.")
