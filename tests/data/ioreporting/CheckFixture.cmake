# Runs cmake/CheckIOReporting.cmake over the fixture tree tree/ and checks
# that it fails with exactly the faults the tree holds (cmake
# -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../CheckFixtures.cmake)
nomyra_check_fixture(
  CHECK ${SOURCE_DIR}/cmake/CheckIOReporting.cmake
  TREE ${CMAKE_CURRENT_LIST_DIR}/tree
  EXPECTED
    "import/Steps.cpp:5: tcProgressDialog: a progress window"
    "export/Notice.cpp:5: tcBusyNoticeScope: a busy notice"
    "export/Notice.cpp:5: tMessageBox: a message box"
    "storage/cache/Load.cpp:5: kwLogVisibleWarning: a warning the user must see"
    "tools/BulkRun.cpp:5: tcBusyNoticeScope: a busy notice"
    "tools/BulkRun.cpp:6: tAskYesNo: a question"
    "compare/Merge.cpp:5: kwLogVisibleWarning: a warning the user must see"
    "frame/Load.cpp:5: tMessages: the message service"
  FINE "import/ui/Window.cpp" "network/Client.cpp" "common/Other.cpp" "Load.cpp:7" "tools/ui/Form.cpp"
       "frame/ui/LoadWindow.cpp" "BulkRun.cpp:7" "Merge.cpp:6"
  FAULTS "[A-Za-z/]+\\.cpp:[0-9]+: [A-Za-z]+: " 8)
message(STATUS "The reporting check fails on each fault of the fixture and on nothing else.")
