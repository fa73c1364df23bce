# Checks that the database IO's parts are composed, not meshed (cmake
# -DSOURCE_DIR=... -P).
#
# The database IO (tcODBC, storage/ODBC.h) is made of parts, each in files
# of its own in storage/ (the connections, the table objects, the runner,
# the loaders, the save's steps, ...). A part is constructed with the parts
# it uses, by reference, and with the record of what several parts share;
# it does not hold the IO to reach the others through it. So, in a part's
# files (storage/<Part>.h and storage/<Part>.cpp):
#   - naming tcODBC is a fault (the part holds the IO or takes it in);
#   - reaching a part through the IO (io.Tables(), m_IO.Runner(),
#     tDatabaseIO(x)->Checkouts(), ...) is a fault;
# and the IO befriends nothing (every friend in storage/ODBC.h is a fault:
# what a part sets of the IO base it sets through the base's own calls).
# The IO's own files (its class and the files of its calls) are no part.
# No class anywhere in storage/ inherits from tcODBC: an IO that adds to
# the database IO (the cached IO) owns one and follows it
# (tiODBCFollower). Comments and the texts of string literals do not count
# (cmake/CodeLines.cmake). SOURCE_DIR may be a small tree of the same
# layout (the check's own test fixtures).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CodeLines.cmake)

# The IO's own files: its class, the call scope, its tcIO and shared-storage
# calls.
set(_own ODBC.h ODBC.cpp ODBCCheckouts.cpp ODBCEntries.cpp ODBCWrite.cpp)

# The IO's accessors of its parts.
set(_parts "Tables|Runner|Connection|Writers|Checkouts|Users|ReadAhead|Poll|Loaded|LoadSteps|Properties|LostWork|Follower")
set(_reach "(m_IO|m_pIO|m_Owner|m_pOwner|io|owner|tDatabaseIO\\([^()]*\\))[ ]*(\\.|->)[ ]*(${_parts})[ ]*\\(\\)")
set(_names_io "(^|[^A-Za-z0-9_])tcODBC([^A-Za-z0-9_]|$)")

set(_faults "")
file(GLOB _files RELATIVE ${SOURCE_DIR}/storage ${SOURCE_DIR}/storage/*.h ${SOURCE_DIR}/storage/*.cpp)
list(SORT _files)
set(_count 0)
foreach(f IN LISTS _files)
  if(f IN_LIST _own)
    continue()
  endif()
  math(EXPR _count "${_count} + 1")
  nomyra_code_lines(${SOURCE_DIR}/storage/${f} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "${_names_io}")
      string(APPEND _faults "  storage/${f}:${number}: tcODBC: a part names the database IO: "
                            "take the parts it uses, and the shared record, in its constructor\n")
    endif()
    if(line MATCHES "${_reach}")
      string(APPEND _faults "  storage/${f}:${number}: ${CMAKE_MATCH_3}: a part reached through the database IO: "
                            "take it in the constructor\n")
    endif()
  endforeach()
endforeach()

if(EXISTS ${SOURCE_DIR}/storage/ODBC.h)
  nomyra_code_lines(${SOURCE_DIR}/storage/ODBC.h lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "(^|[^A-Za-z0-9_])friend[ ]+(class|struct)?[ ]*([A-Za-z0-9_:]+)")
      string(APPEND _faults "  storage/ODBC.h:${number}: ${CMAKE_MATCH_3}: a friend of the database IO: "
                            "hand the part what it needs in its constructor\n")
    endif()
  endforeach()
endif()

# A class head with bases (from its name to the brace, over as many lines
# as it takes) that name tcODBC, in any file below storage/.
set(_head "(^|[^A-Za-z0-9_])(class|struct)[ ]+([A-Za-z0-9_]+)[^;{(]*:([^:]|$)")
file(GLOB_RECURSE _all RELATIVE ${SOURCE_DIR}/storage ${SOURCE_DIR}/storage/*.h ${SOURCE_DIR}/storage/*.cpp)
list(SORT _all)
foreach(f IN LISTS _all)
  nomyra_code_lines(${SOURCE_DIR}/storage/${f} lines)
  set(number 0)
  set(class "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(class STREQUAL "" AND line MATCHES "${_head}")
      set(class "${CMAKE_MATCH_3}")
      set(at ${number})
      set(bases "")
      string(REGEX REPLACE "^.*(class|struct)[ ]+${class}[^;{(:]*:" "" line "${line}")
    endif()
    if(NOT class STREQUAL "")
      string(REGEX REPLACE "[{;].*$" "" part "${line}")
      string(APPEND bases " ${part}")
      if(line MATCHES "[{;]")
        if(bases MATCHES "${_names_io}")
          string(APPEND _faults "  storage/${f}:${at}: ${class}: inherits the database IO: "
                                "own one and follow it through tiODBCFollower\n")
        endif()
        set(class "")
      endif()
    endif()
  endforeach()
endforeach()

if(_faults)
  message(FATAL_ERROR "The database IO's parts mesh through it:\n${_faults}")
endif()
message(STATUS "The database IO's parts are composed (${_count} files of parts, none holds the IO or is its friend).")
