# Runs cmake/CheckParts.cmake over the fixture tree tree/ and checks that it
# fails with exactly the faults the tree holds (cmake -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
set(fixture ${CMAKE_CURRENT_LIST_DIR}/tree)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} -P ${SOURCE_DIR}/cmake/CheckParts.cmake
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(APPEND out "${err}")
set(problems "")
if(rc EQUAL 0)
  string(APPEND problems "the check passed a tree with faults\n")
endif()
set(expected
  "section/ui/ListPart.h: CListPart::GetControl hands out wxListCtrl*"
  "section/ui/ListPart.h: CListPart::Rows hands out const tcEntryRows&"
  "section/ui/PanePart.cpp:10: List().GetControl()->R... uses a member of what CListPart::GetControl handed out"
  "frame/ui/Window.cpp:6: List() .Rows() .G... uses a member of what CListPart::Rows handed out")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at LESS 0)
    string(APPEND problems "not reported: ${line}\n")
  endif()
endforeach()
foreach(fine IN ITEMS "CListPart::Count" "CListPart::Text" "CListPart::RowEntry" "CListPart::Title" "CListPart::Control "
                      "PanePart.cpp:5:" "PanePart.cpp:6:" "PanePart.cpp:7:" "PanePart.cpp:8:" "PanePart.cpp:9:" "Window.cpp:4:")
  string(FIND "${out}" "${fine}" at)
  if(at GREATER_EQUAL 0)
    string(APPEND problems "reported although it hands out nothing: ${fine}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}The check said:\n${out}")
endif()
message(STATUS "The part check fails on each fault of the fixture and on nothing else.")
