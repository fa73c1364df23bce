# Checks that every file and folder chooser goes through the one chooser
# service (cmake -DSOURCE_DIR=... -P).
#
# The choosers are the service's (tiFileChoosers, common/Services.h; the
# windows' in app/main/WindowServices.cpp): a save chooser there asks before
# it replaces a file and takes a doubled extension back, every chooser keeps
# the working folder, and an unattended run or a test answers in its place.
# The check fails, in a source file outside tests/, bench/ and the build
# folders and outside that one file, on a toolkit chooser made or called in
# code: a wxFileDialog or wxDirDialog made, wxFileSelector, wxDirSelector,
# wxLoadFileSelector or wxSaveFileSelector called, a wxFilePickerCtrl or
# wxDirPickerCtrl made. SOURCE_DIR may be a small tree of the same layout
# (the check's own test fixture).
cmake_minimum_required(VERSION 3.25)

set(allowed "app/main/WindowServices.cpp")
set(pattern "(^|[^A-Za-z0-9_])(wx(File|Dir)(Dialog|PickerCtrl)([ \t]+[A-Za-z_]|[ \t]*[({])|wx(File|Dir|LoadFile|SaveFile)Selector[ \t]*\\()")

include(${CMAKE_CURRENT_LIST_DIR}/CodeLines.cmake)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
list(FILTER sources EXCLUDE REGEX "^(tests|bench|build[^/]*|\\.[^/]*)/")
list(REMOVE_ITEM sources ${allowed})
list(LENGTH sources checked)
set(problems "")
foreach(f IN LISTS sources)
  # One look at the whole text first; only a file that may hold a chooser
  # is read as code (comments and the texts of strings taken out).
  file(READ "${SOURCE_DIR}/${f}" whole)
  if(NOT whole MATCHES "${pattern}")
    continue()
  endif()
  nomyra_code_lines("${SOURCE_DIR}/${f}" code)
  set(n 0)
  foreach(line IN LISTS code)
    math(EXPR n "${n} + 1")
    if(line MATCHES "${pattern}")
      string(APPEND problems "${f}:${n}: a chooser beside the chooser service: ask tFileChoosers() (common/Services.h)\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Choosers made beside the chooser service:\n${problems}")
endif()
message(STATUS "File choosers: ${checked} files checked, every chooser goes through the chooser service.")
