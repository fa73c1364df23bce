# What makes a first build affordable on a small machine (docs/building.md has
# the measured figures).
#
# Unity builds: each library and test program compiles its sources in
# batches of NOMYRA_UNITY_BATCH files, one compiler run per batch, so the
# headers are parsed once per batch instead of once per file. Names in an
# anonymous namespace or declared static are then shared by the files of a
# batch: give helpers names of their own file (the build fails on a clash).
# -DNOMYRA_UNITY=OFF compiles file by file (a quicker rebuild of one file
# while working on it).
option(NOMYRA_UNITY "Compile each target's sources in batches (unity build)" ON)
set(NOMYRA_UNITY_BATCH 16 CACHE STRING "Source files per unity batch")
set(NOMYRA_UNITY_TEST_BATCH 8 CACHE STRING "Test source files per unity batch")
if(NOMYRA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${NOMYRA_UNITY_BATCH})
endif()

# The linker: mold, else lld, else the default one. The test programs and
# benchmarks each link most of the static libraries; mold links them several
# times faster than GNU ld.
set(NOMYRA_LINKER "auto" CACHE STRING "Linker: auto, mold, lld or default")
set(_ld "")
if(NOMYRA_LINKER STREQUAL "auto")
  find_program(NOMYRA_MOLD mold)
  find_program(NOMYRA_LLD NAMES ld.lld)
  if(NOMYRA_MOLD)
    set(_ld mold)
  elseif(NOMYRA_LLD)
    set(_ld lld)
  endif()
elseif(NOT NOMYRA_LINKER STREQUAL "default")
  set(_ld ${NOMYRA_LINKER})
endif()
if(_ld)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=${_ld})
  check_cxx_source_compiles("int main() { return 0; }" NOMYRA_LINKER_${_ld}_WORKS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOMYRA_LINKER_${_ld}_WORKS)
    add_link_options(-fuse-ld=${_ld})
    message(STATUS "Linking with ${_ld}")
  endif()
endif()
