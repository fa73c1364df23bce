# Runs cmake/CheckLayers.cmake over the fixture tree core/ and checks that it
# fails with exactly the faults the tree holds (cmake -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
set(fixture ${CMAKE_CURRENT_LIST_DIR}/core)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} -P ${SOURCE_DIR}/cmake/CheckLayers.cmake
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(APPEND out "${err}")
set(problems "")
if(rc EQUAL 0)
  string(APPEND problems "the check passed a tree with faults\n")
endif()
set(expected
  "fendcore/model/Doc.h: #include \"fendcore/render/Paint.h\": 'fendcore/model' (rank 10) includes 'fendcore/render' (rank 14)"
  "fendcore/sort/Order.h: #include \"fendcore/search/Find.h\": 'fendcore/sort' (rank 11) includes 'fendcore/search' (rank 11)"
  "fendcore/base/Up.h: #include \"common/Uses.h\": 'fendcore/base' (rank 0) includes 'common' (rank 100)"
  "fendcore/newpart/Part.h: folder 'fendcore/newpart' has no layer")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at LESS 0)
    string(APPEND problems "not reported: ${line}\n")
  endif()
endforeach()
foreach(fine IN ITEMS "fendcore/render/Paint.h:" "fendcore/search/Index.h:" "common/Uses.h:" "fendcore/search/Find.h:")
  string(FIND "${out}" "${fine}" at)
  if(at GREATER_EQUAL 0)
    string(APPEND problems "reported although it points down: ${fine}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}The check said:\n${out}")
endif()
message(STATUS "The layer check fails on each fault of the fixture and on nothing else.")
