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

# File-scope variables of .cpp files: each with its reason above it.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp")
set(fileScope 0)
foreach(f IN LISTS sources)
  if(f MATCHES "^(tests|bench|build[^/]*|\\.[^/]*)/")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${f}" lines)
  set(n 0)
  set(previous "")
  set(previousCovered FALSE)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    set(covered FALSE)
    set(isDefinition FALSE)
    if(line MATCHES "^[A-Za-z]" AND NOT line MATCHES "^(extern|return|using|typedef|namespace|class|struct|enum|template)[ \t]"
       AND line MATCHES "[ \t*&]g_[A-Za-z0-9_]+[ \t]*(\\[[^]]*\\][ \t]*)?(=|;|{|,)")
      string(REGEX REPLACE "g_[A-Za-z0-9_]+.*" "" before "${line}")
      if(NOT before MATCHES "[(]")
        set(isDefinition TRUE)
      endif()
    endif()
    if(isDefinition)
      math(EXPR fileScope "${fileScope} + 1")
      if(previous MATCHES "^[ \t]*//" OR previousCovered)
        set(covered TRUE)
      else()
        string(REGEX MATCH "g_[A-Za-z0-9_]+" name "${line}")
        string(APPEND problems "${f}:${n}: ${name} is a file-scope variable without the line above that says why it is the process's\n")
      endif()
    endif()
    set(previous "${line}")
    set(previousCovered ${covered})
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
list(LENGTH declared count)
message(STATUS "Every one of the ${count} program-wide variables is documented, and every one of the ${fileScope} file-scope ones says why.")
