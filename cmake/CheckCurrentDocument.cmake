# Checks that logic gets the document it works on handed in (cmake
# -DSOURCE_DIR=... -P).
#
# The application context knows the open document and its IO
# (tApp()->GetCurrentDoc(), GetCurrentIO()). Only the composition root
# (app/main/) and the main window's document part (frame/ui/DocumentPart.cpp,
# which holds the open document and its IO itself, hands them to the
# context and builds the context the window's commands are handed for it)
# may read them there; the rest of the main window, the part's load and
# save steps too, asks the document part. Everything else works on the document and IO it
# is given: a window on the document it shows, a function on its
# parameters, a script on its run's document (tScriptDocument), the
# document server on the document handed to it (tcPlovServer::Serve). The
# context's own files define the two reads.
#
# The files that still read the open document elsewhere are listed, one
# path a line, in cmake/CurrentDocumentReaders.txt (of SOURCE_DIR); a read
# in a file not listed is a fault, and so is a listed file that reads it no
# more (take it off: the list only shrinks). Comments and script texts
# (tApp():GetCurrentDoc() in a Lua string) do not count. SOURCE_DIR may be a
# small tree of the same layout (the check's own test fixtures).
#
# It also fails, anywhere outside tests/, on a command's handler (what a
# declaration's Run(...), RunWith(...) or RunAtWith(...) is given) that reads the open
# document, the current IO, the formats' registry (g_pIORegistry), the
# application context (tApp()), the main window's document or IO
# (tFrameDocument(), tFrameIO(): another document than the one the command
# was chosen for, a script's) or the section window the registry's
# context names (tSectionCommandTarget()) itself: a handler
# takes them from the context it is handed. And it fails on a handler given
# as a lambda that does not take the context first: every handler is
# handed it, in one form (const tsCommandContext&, then the id or the
# arguments).
#
# It fails, outside the windows (ui/ folders) and the composition root, on
# a read of the main window's selection in the application context (its
# section slots: GetSelectedSectionSlot, aSections, nSelectedSection): logic
# is handed the section it works on by the window that chose it (an
# export's, a merge's, the section a new entry goes into).
#
# It fails on a file that adds a document window to the program's list of
# them or takes one off it (tAddZVWindow, tInsertZVWindow, tRemoveZVWindow),
# outside the list's own files (app/ZVWindowList.*), the main window's
# section windows part (frame/ui/SectionWindowsPart.cpp) and the
# benchmarks: each main window keeps its own windows, in its own list, and
# the part puts them on the program's list beside those of any other main
# window; code that rearranged the program's list acted on another main
# window's windows.
#
# And it fails on a window's file (any file of a ui/ folder) that reads the
# formats' registry (g_pIORegistry): the composition root (app/main/) hands
# the formats to the main window, which hands them to the parts that open,
# save, import and export, and they hand them on to their dialogs.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CodeLines.cmake)

# Appends "  <file>:<line>: <name>: <why>" to out for each code line of the
# file that matches pattern, its second group the name.
function(nomyra_line_faults f pattern why out)
  nomyra_code_lines(${SOURCE_DIR}/${f} lines)
  set(found "${${out}}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "${pattern}")
      string(APPEND found "  ${f}:${number}: ${CMAKE_MATCH_2}: ${why}\n")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(_glue "^(app/main/|frame/ui/DocumentPart\\.cpp$)")
set(_own "^fendcore/app/AppContext\\.(h|cpp)$")
set(_read "(->|\\.)[ ]*(GetCurrentDoc|GetCurrentIO)[ ]*\\(")

nomyra_read_list(${SOURCE_DIR}/cmake/CurrentDocumentReaders.txt _listed)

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
set(_handlerFaults "")
set(_formatsFaults "")
set(_selectionFaults "")
set(_listFaults "")
set(_listWriters "^(app/ZVWindowList\\.(h|cpp)|frame/ui/SectionWindowsPart\\.cpp|bench/.*)$")
foreach(f IN LISTS _files)
  if(f MATCHES "${_own}")
    continue()
  endif()
  file(READ ${SOURCE_DIR}/${f} text)
  set(window FALSE)
  if(f MATCHES "(^|/)ui/")
    set(window TRUE)
  endif()
  if(window AND text MATCHES "g_pIORegistry")
    nomyra_code_lines(${SOURCE_DIR}/${f} wlines)
    set(number 0)
    foreach(line IN LISTS wlines)
      math(EXPR number "${number} + 1")
      if(line MATCHES "(^|[^A-Za-z0-9_])g_pIORegistry([^A-Za-z0-9_]|$)")
        string(APPEND _formatsFaults "  ${f}:${number}: g_pIORegistry: a window is handed the formats it uses\n")
      endif()
    endforeach()
  endif()
  if(NOT f MATCHES "${_listWriters}" AND text MATCHES "t(Add|Insert|Remove)ZVWindow")
    nomyra_line_faults(${f} "(^|[^A-Za-z0-9_])(t(Add|Insert|Remove)ZVWindow)[ ]*[(]"
                       "the program's list of document windows is the main window's section windows part's to change"
                       _listFaults)
  endif()
  if(NOT window AND NOT f MATCHES "^app/main/" AND text MATCHES "(GetSelectedSectionSlot|aSections|nSelectedSection)")
    nomyra_line_faults(${f} "(->|\\.)[ ]*(GetSelectedSectionSlot|aSections|nSelectedSection)([^A-Za-z0-9_]|$)"
                       "the main window's selection; logic is handed the section it works on" _selectionFaults)
  endif()
  # A command's handler: from ".Run(", ".RunWith(" or ".RunAtWith(" to the parenthesis
  # that closes it. (The code lines have "[" and "]" as "(" and ")": a
  # lambda "[..](params)" reads "(..)(params)".)
  if(text MATCHES "[.]Run(With|AtWith)?[ ]*[(]")
    nomyra_code_lines(${SOURCE_DIR}/${f} hlines)
    set(number 0)
    set(depth 0)
    set(lambdaNext FALSE)
    foreach(line IN LISTS hlines)
      math(EXPR number "${number} + 1")
      set(rest "${line}")
      set(start "")
      if(lambdaNext)
        set(start "${line}")
        set(lambdaNext FALSE)
      endif()
      if(depth EQUAL 0)
        string(REGEX MATCH "[.]Run(With|AtWith)?[ ]*[(].*" rest "${line}")
        if(rest STREQUAL "")
          continue()
        endif()
        string(REGEX REPLACE "^[.]Run(With|AtWith)?[ ]*[(]" "" start "${rest}")
        if(start MATCHES "^[ ]*$")
          set(lambdaNext TRUE)
        endif()
      endif()
      # A lambda handed over as the handler takes the context first.
      if(start MATCHES "^[ ]*[(][^()]*[)][ ]*[(]([^()]*)[)]" AND NOT CMAKE_MATCH_1 MATCHES "^[ ]*const tsCommandContext[ ]*&")
        string(APPEND _handlerFaults "  ${f}:${number}: a handler not handed the context: it takes (const tsCommandContext&, ...)\n")
      endif()
      if(rest MATCHES "(GetCurrent(Doc|IO)[ ]*[(]|g_pIORegistry|tApp[ ]*[(][ ]*[)]|tSectionCommandTarget[ ]*[(][ ]*[)]|tFrame(Document|IO)[ ]*[(][ ]*[)])")
        string(REGEX MATCH "(GetCurrentDoc|GetCurrentIO|g_pIORegistry)" name "${rest}")
        if(name STREQUAL "")
          string(REGEX MATCH "(tApp|tSectionCommandTarget|tFrameDocument|tFrameIO)" name "${rest}")
        endif()
        # (A window's read of the formats is its own fault, above.)
        if(NOT (window AND name STREQUAL "g_pIORegistry"))
          string(APPEND _handlerFaults "  ${f}:${number}: ${name}: a command's handler takes it from its context\n")
        endif()
      endif()
      nomyra_depth_after("${rest}" "[(]" "[)]" depth)
    endforeach()
  endif()
  if(f MATCHES "${_glue}" OR NOT text MATCHES "GetCurrent(Doc|IO)")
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
  nomyra_found("${f}" "${_listed}" _readers _faults "${hits}")
endforeach()

nomyra_listed_no_more("${_listed}" "${_readers}" cmake/CurrentDocumentReaders.txt "reads the open document" _faults)

list(LENGTH _listed count)
if(_faults OR _handlerFaults OR _formatsFaults OR _selectionFaults OR _listFaults)
  message(FATAL_ERROR "The open document is read outside the command glue:\n${_faults}${_handlerFaults}${_formatsFaults}${_selectionFaults}${_listFaults}")
endif()
message(STATUS "Logic gets the document handed in (${count} files still listed as readers).")
