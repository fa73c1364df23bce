# Checks that logic gets the document it works on handed in (cmake
# -DSOURCE_DIR=... -P).
#
# The application context knows the open document and its IO
# (tApp()->GetCurrentDoc(), GetCurrentIO()). Only the command glue reads
# them there: the composition root (app/main/) and the main window
# (frame/ui/), whose document part makes a document the open one and whose
# command handlers, enabled rules and event handlers take it from the
# context and hand it on. Everything else works on the document and IO it
# is given: a window on the document it shows, a function on its
# parameters, a script on its run's document (tScriptDocument), the
# document server on the document it serves (tServedDocument). The
# context's own files define the two reads.
#
# The files that still read the open document elsewhere are listed, one
# path a line, in cmake/CurrentDocumentReaders.txt (of SOURCE_DIR); a read
# in a file not listed is a fault, and so is a listed file that reads it no
# more (take it off: the list only shrinks). Comments and script texts
# (tApp():GetCurrentDoc() in a Lua string) do not count. SOURCE_DIR may be a
# small tree of the same layout (the check's own test fixtures).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CodeLines.cmake)

set(_glue "^(app/main|frame/ui)/")
set(_own "^fendcore/app/AppContext\\.(h|cpp)$")
set(_read "(->|\\.)[ ]*(GetCurrentDoc|GetCurrentIO)[ ]*\\(")

set(_listed "")
if(EXISTS ${SOURCE_DIR}/cmake/CurrentDocumentReaders.txt)
  file(STRINGS ${SOURCE_DIR}/cmake/CurrentDocumentReaders.txt _rows)
  foreach(row IN LISTS _rows)
    string(STRIP "${row}" row)
    if(row STREQUAL "" OR row MATCHES "^#")
      continue()
    endif()
    list(APPEND _listed "${row}")
  endforeach()
endif()

file(GLOB _top RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(_files "")
foreach(top IN LISTS _top)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${top} OR top MATCHES "^(tests|build.*|Data|docs|scripts|cmake|\\..*)$")
    continue()
  endif()
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${top}/*.cpp ${SOURCE_DIR}/${top}/*.h)
  list(APPEND _files ${found})
endforeach()

set(_faults "")
set(_readers "")
foreach(f IN LISTS _files)
  if(f MATCHES "${_glue}" OR f MATCHES "${_own}")
    continue()
  endif()
  file(READ ${SOURCE_DIR}/${f} text)
  if(NOT text MATCHES "GetCurrent(Doc|IO)")
    continue()
  endif()
  nomyra_code_lines(${SOURCE_DIR}/${f} lines)
  set(number 0)
  set(hits "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "${_read}")
      string(REGEX REPLACE ".*(GetCurrentDoc|GetCurrentIO).*" "\\1" name "${line}")
      string(APPEND hits "  ${f}:${number}: ${name}: hand the document (or its IO) in\n")
    endif()
  endforeach()
  if(hits STREQUAL "")
    continue()
  endif()
  list(APPEND _readers "${f}")
  list(FIND _listed "${f}" at)
  if(at LESS 0)
    string(APPEND _faults "${hits}")
  endif()
endforeach()

foreach(f IN LISTS _listed)
  list(FIND _readers "${f}" at)
  if(at LESS 0)
    string(APPEND _faults "  ${f}: listed in cmake/CurrentDocumentReaders.txt but reads the open document no more: take it off\n")
  endif()
endforeach()

list(LENGTH _listed count)
if(_faults)
  message(FATAL_ERROR "The open document is read outside the command glue:\n${_faults}")
endif()
message(STATUS "Logic gets the document handed in (${count} files still listed as readers).")
