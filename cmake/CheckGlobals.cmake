# Checks that every program-wide variable is documented (cmake
# -DSOURCE_DIR=... -P).
#
# A variable declared "extern ... g_<name>" in a header outside tests/,
# bench/ and the build folders is process state or a constant; each one is
# named, in backquotes, in the "Program-wide variables" section of
# docs/ARCHITECTURE.md together with why it belongs to the process. The
# check fails on a declared variable the section doesn't name, and on a row
# of the section's table ("| `g_<name>`") whose variable is no longer
# declared, so the list stays the truth both ways. SOURCE_DIR may be a small
# tree of the same layout (the check's own test fixture).
cmake_minimum_required(VERSION 3.25)

set(doc "${SOURCE_DIR}/docs/ARCHITECTURE.md")
if(NOT EXISTS "${doc}")
  message(FATAL_ERROR "no ${doc}")
endif()
file(READ "${doc}" text)
string(FIND "${text}" "### Program-wide variables" start)
if(start LESS 0)
  message(FATAL_ERROR "docs/ARCHITECTURE.md has no \"Program-wide variables\" section")
endif()
string(SUBSTRING "${text}" ${start} -1 section)
string(LENGTH "### Program-wide variables" headLength)
string(SUBSTRING "${section}" ${headLength} -1 rest)
string(REGEX MATCH "\n##[^\n]*" nextHead "${rest}")
if(nextHead)
  string(FIND "${rest}" "${nextHead}" end)
  string(SUBSTRING "${rest}" 0 ${end} section)
endif()

file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h")
set(problems "")
set(declared "")
foreach(h IN LISTS headers)
  if(h MATCHES "^(tests|bench|build[^/]*|\\.[^/]*)/")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${h}" lines REGEX "^[ \t]*extern .* g_[A-Za-z0-9_]+")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "g_[A-Za-z0-9_]+" name "${line}")
    list(APPEND declared ${name})
    string(FIND "${section}" "`${name}`" at)
    if(at LESS 0)
      string(APPEND problems "${h}: ${name} is not listed under \"Program-wide variables\" in docs/ARCHITECTURE.md\n")
    endif()
  endforeach()
endforeach()

# The variables the table's rows name (their first cell) must still be
# declared.
string(REGEX MATCHALL "\n\\| `g_[^|\n]*" rows "${section}")
foreach(row IN LISTS rows)
  string(REGEX MATCHALL "`g_[A-Za-z0-9_]+`" names "${row}")
  foreach(quoted IN LISTS names)
    string(REPLACE "`" "" name "${quoted}")
    list(FIND declared ${name} at)
    if(at LESS 0)
      string(APPEND problems "docs/ARCHITECTURE.md lists ${name}, which no header declares\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
list(LENGTH declared count)
message(STATUS "Every one of the ${count} program-wide variables is documented.")
