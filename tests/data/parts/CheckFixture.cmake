# Runs cmake/CheckParts.cmake over the fixture tree tree/ and checks that it
# fails with exactly the faults the tree holds (cmake -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../CheckFixtures.cmake)
nomyra_check_fixture(
  CHECK ${SOURCE_DIR}/cmake/CheckParts.cmake
  TREE ${CMAKE_CURRENT_LIST_DIR}/tree
  EXPECTED
    "section/ui/ListPart.h: CListPart::GetControl hands out wxListCtrl*"
    "section/ui/ListPart.h: CListPart::Rows hands out const tcEntryRows&"
    "section/ui/PanePart.cpp:10: List().GetControl()->R... uses a member of what CListPart::GetControl handed out"
    "frame/ui/Window.cpp:6: List() .Rows() .G... uses a member of what CListPart::Rows handed out"
    "section/ui/PanePart.cpp: a part's file includes the whole window (section/ui/Section.h)"
    "section/ui/ListPart.h: listed in cmake/WholeWindowParts.txt but includes the whole window no more"
  FINE
    "CListPart::Count" "CListPart::Text" "CListPart::RowEntry" "CListPart::Title" "CListPart::Control "
    "PanePart.cpp:5:" "PanePart.cpp:6:" "PanePart.cpp:7:" "PanePart.cpp:8:" "PanePart.cpp:9:" "Window.cpp:4:" "ListPart.cpp: a part's file"
  FAULTS "(hands out|uses a member of|includes the whole window)" 6)
message(STATUS "The part check fails on each fault of the fixture and on nothing else.")
