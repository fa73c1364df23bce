# Checks that the IO code reports through the reporter (cmake
# -DSOURCE_DIR=... -P).
#
# import/, export/, storage/ and network/, the tools that do IO (tools/: the
# bulk export, the Toolbox import, the cache reset, ...), the comparison and
# merge of a document with a file (compare/) and the main window's logic of
# its loads, merges, saves, exports and log-ons (frame/: its ui/ part shows
# what the reporter was told) run their calls for a caller who hands them a
# reporter (fendcore/io/Reporter.h, tReporterOf in common/Reporters.h; the
# tools' host's, the comparison's host's): their progress, messages,
# questions and the warnings the user must see go there, and the caller
# decides whether a window shows them or the log keeps them. So their logic makes no progress window or busy
# notice of its own, calls no message box or question of the message service,
# and logs no visible warning: a warning for the user is a message, a load or
# save problem, or a tcLostWorkWarnings warning of the reporter; a warning for
# the log's reader is kwLogWarning. Their ui/ parts are windows and may show
# windows. Comments and the texts of string literals do not count
# (cmake/CodeLines.cmake). SOURCE_DIR may be a small tree of the same layout
# (the check's own test fixtures).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CodeLines.cmake)

set(_folders import export storage network tools compare frame)
# Each banned name and what to use instead.
set(_banned
  "tcProgressDialog=a progress window: the reporter's StartProgress"
  "tcBusyNoticeScope=a busy notice: the reporter's StartProgress"
  "tcBusyNotice=a busy notice: the reporter's StartProgress"
  "tProgress=the progress service's windows: the reporter's StartProgress"
  "kwLogVisibleWarning=a warning the user must see: the reporter (a message, a load or save problem, tcLostWorkWarnings), or kwLogWarning for the log"
  "tMessageBox=a message box: the reporter's Message"
  "tMessages=the message service: the reporter's questions and messages"
  "tAskYesNo=a question: the reporter's Ask")

set(_names "")
foreach(entry IN LISTS _banned)
  string(FIND "${entry}" "=" at)
  string(SUBSTRING "${entry}" 0 ${at} name)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${entry}" ${from} -1 why)
  set(WHY_${name} "${why}")
  list(APPEND _names ${name})
endforeach()
list(JOIN _names "|" _alternatives)
set(_word "(^|[^A-Za-z0-9_])(${_alternatives})([^A-Za-z0-9_]|$)")

set(_faults "")
foreach(folder IN LISTS _folders)
  file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(f IN LISTS _files)
    if(f MATCHES "^[^/]+/ui/")
      continue()  # the folder's windows
    endif()
    file(READ ${SOURCE_DIR}/${f} text)
    if(NOT text MATCHES "${_alternatives}")
      continue()
    endif()
    nomyra_code_lines(${SOURCE_DIR}/${f} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX MATCHALL "${_word}" found "${line}")
      foreach(hit IN LISTS found)
        string(REGEX REPLACE "${_word}" "\\2" name "${hit}")
        string(APPEND _faults "  ${f}:${number}: ${name}: ${WHY_${name}}\n")
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(_faults)
  message(FATAL_ERROR "The IO code reports past its reporter:\n${_faults}")
endif()
message(STATUS "The IO code reports through the reporter.")
