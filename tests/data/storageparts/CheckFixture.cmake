# Runs cmake/CheckStorageParts.cmake over the fixture tree tree/ and checks
# that it fails with exactly the faults the tree holds (cmake
# -DSOURCE_DIR=<repo> -P). The tree's storage/ODBC.h befriends a part that
# was its friend once and a new part: both are faults; two classes of
# storage/cache/Followers.h inherit from the database IO.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../CheckFixtures.cmake)
nomyra_check_fixture(
  CHECK ${SOURCE_DIR}/cmake/CheckStorageParts.cmake
  TREE ${CMAKE_CURRENT_LIST_DIR}/tree
  EXPECTED
    "storage/FreshPart.h:2: tcODBC: a part names the database IO"
    "storage/FreshPart.h:5: tcODBC: a part names the database IO"
    "storage/FreshPart.h:8: tcODBC: a part names the database IO"
    "storage/FreshPart.cpp:3: Tables: a part reached through the database IO"
    "storage/Reaching.cpp:2: Checkouts: a part reached through the database IO"
    "storage/NewDatabase.h:3: tcODBC: a part names the database IO"
    "storage/NewDatabase.h:5: tcODBC: a part names the database IO"
    "storage/ODBC.h:5: tcLoadSequence: a friend of the database IO"
    "storage/ODBC.h:6: tcFreshPart: a friend of the database IO"
    "storage/cache/Followers.h:8: tcInheriting: inherits the database IO"
    "storage/cache/Followers.h:9: tsBehind: inherits the database IO"
  FINE "tcSaid" "tcOwning" "tcAssigning" "FreshPart.h:6:" "FreshPart.cpp:2:" "Reaching.cpp:3:" "Reaching.cpp:4:" "ODBCEntries.cpp" "LoadSequence.h"
       "Self"
  FAULTS "storage/[A-Za-z/]+\\.(h|cpp):[0-9]+: [A-Za-z]+: " 11)
message(STATUS "The storage part check fails on each fault of the fixture and on nothing else.")
