# Runs cmake/CheckLayers.cmake over the fixture tree core/ and checks that it
# fails with exactly the faults the tree holds (cmake -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../CheckFixtures.cmake)
nomyra_check_fixture(
  CHECK ${SOURCE_DIR}/cmake/CheckLayers.cmake
  TREE ${CMAKE_CURRENT_LIST_DIR}/core
  EXPECTED
    "fendcore/model/Doc.h: #include \"fendcore/render/Paint.h\": 'fendcore/model' (rank 10) includes 'fendcore/render' (rank 14)"
    "fendcore/sort/Order.h: #include \"fendcore/search/Find.h\": 'fendcore/sort' (rank 11) includes 'fendcore/search' (rank 11)"
    "fendcore/base/Up.h: #include \"common/Uses.h\": 'fendcore/base' (rank 0) includes 'common' (rank 100)"
    "fendcore/newpart/Part.h: folder 'fendcore/newpart' has no layer"
  FINE "fendcore/render/Paint.h:" "fendcore/search/Index.h:" "common/Uses.h:" "fendcore/search/Find.h:")
message(STATUS "The layer check fails on each fault of the fixture and on nothing else.")
