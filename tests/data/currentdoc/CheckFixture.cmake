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
    "frame/ui/Commands.cpp:1: GetCurrent"
    "frame/ui/DocumentPart.cpp:6: g_pIORegistry: a window is handed the formats it uses"
    "export/ui/Dialog.cpp:3: g_pIORegistry: a window is handed the formats"
    "export/ui/Dialog.cpp:7: g_pIORegistry: a window is handed the formats"
    "section/ui/Commands.cpp:3: GetCurrentDoc"
    "section/ui/Commands.cpp:7: GetCurrentIO"
    "section/ui/Commands.cpp:3: a handler not handed the context"
    "terminology/Handlers.cpp:3: a handler not handed the context"
    "terminology/Handlers.cpp:6: a handler not handed the context"
    "terminology/Handlers.cpp:8: tApp: a command's handler takes it from its context"
    "terminology/Handlers.cpp:10: tSectionCommandTarget: a command's handler takes it from its context"
    "terminology/Handlers.cpp:18: tFrameDocument: a command's handler takes it from its context"
    "terminology/Handlers.cpp:20: tFrameIO: a command's handler takes it from its context"
    "export/Chooser.cpp:3: GetSelectedSectionSlot: the main window's selection"
    "export/Chooser.cpp:7: aSections: the main window's selection"
    "frame/ui/WindowOrder.cpp:2: tRemoveZVWindow: the program's list of document windows"
    "frame/ui/WindowOrder.cpp:3: tInsertZVWindow: the program's list of document windows"
  FINE "app/main" "common/Formats.cpp" "export/ui/Dialog.cpp:1:" "export/ui/Dialog.cpp:4:" "export/ui/Dialog.cpp:5:"
       "DocumentPart.cpp:6: g_pIORegistry: a command's handler" "frame/ui/DocumentPart.cpp:2" "frame/ui/DocumentPart.cpp:4" "tools/Listed.cpp" "AppContext.h"
       "tests/Fake.cpp" "Logic.cpp:1:" "Logic.cpp:3:" "Logic.cpp:4:" "section/ui/Commands.cpp:10"
       "terminology/Handlers.cpp:4:" "terminology/Handlers.cpp:5:" "terminology/Handlers.cpp:9:"
       "terminology/Handlers.cpp:12:" "terminology/Handlers.cpp:13:" "terminology/Handlers.cpp:14:"
       "terminology/Handlers.cpp:16:" "terminology/Handlers.cpp:17:" "terminology/Handlers.cpp:19:"
       "terminology/Handlers.cpp:21:" "terminology/Handlers.cpp:22:" "terminology/Handlers.cpp:25:"
       "export/Chooser.cpp:1:" "export/Chooser.cpp:6:" "section/ui/Window.cpp:6"
       "WindowOrder.cpp:4:" "WindowOrder.cpp:5:" "SectionWindowsPart.cpp"
  FAULTS "[A-Za-z/]+\\.(cpp|h)(:[0-9]+: (GetCurrent(Doc|IO)|g_pIORegistry|tApp|tSectionCommandTarget|tFrameDocument|tFrameIO|a handler not|GetSelectedSectionSlot|aSections|t(Add|Insert|Remove)ZVWindow)|: listed)" 23)
message(STATUS "The current-document check fails on each fault of the fixture and on nothing else.")
