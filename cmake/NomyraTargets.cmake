# Each top-level folder is one library. Windows live in the folder's ui/
# subfolder, which is built as a library of its own (<folder>_ui) so that the
# folder's logic links wxBase only and is tested without a display.
#
# nomyra_folder(NAME [LINK libs...] [UI_LINK libs...])
function(nomyra_folder name)
  cmake_parse_arguments(ARG "" "" "LINK;UI_LINK" ${ARGN})
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${_dir}/*.cpp)
  list(FILTER _srcs EXCLUDE REGEX "^${_dir}/(ui|main)/")
  file(GLOB_RECURSE _ui_srcs CONFIGURE_DEPENDS ${_dir}/ui/*.cpp)

  if(NOT _srcs)
    set(_srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_srcs} "// no sources yet\n")
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC wx::base Threads::Threads ${ARG_LINK})
  nomyra_warnings(${name})
  nomyra_shared_pch(${name} base)
  set_property(GLOBAL APPEND PROPERTY NOMYRA_LIBS ${name})

  if(_ui_srcs)
    add_library(${name}_ui STATIC ${_ui_srcs})
    target_link_libraries(${name}_ui PUBLIC ${name} wx::gui ${ARG_UI_LINK})
    nomyra_warnings(${name}_ui)
    nomyra_shared_pch(${name}_ui gui)
    set_property(GLOBAL APPEND PROPERTY NOMYRA_UI_LIBS ${name}_ui)
  endif()
endfunction()

# One precompiled header for every logic library and one for every window
# library, each made once with the first library of its kind and reused by
# the rest (one per library would cost about 100 MB of the build folder and a
# compile apiece). Reuse needs the same macros everywhere: every library
# compiles with Poco's definitions (NOMYRA_SHARED_DEFINITIONS), which the
# document server's libraries have anyway.
# nomyra_shared_pch(TARGET base|gui)
function(nomyra_shared_pch target kind)
  target_compile_definitions(${target} PRIVATE ${NOMYRA_SHARED_DEFINITIONS})
  get_property(_owner GLOBAL PROPERTY NOMYRA_PCH_OWNER_${kind})
  if(_owner)
    target_precompile_headers(${target} REUSE_FROM ${_owner})
  else()
    set_property(GLOBAL PROPERTY NOMYRA_PCH_OWNER_${kind} ${target})
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_${kind}.h)
  endif()
endfunction()

function(nomyra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    -Wno-missing-field-initializers)
endfunction()

# Everything, for the executable and the GUI tests. Each library names the
# libraries below it that it calls (LINK, UI_LINK); CMake orders the static
# libraries from that. Calls only ever go down, so a library that calls one
# above it does not link (tests/CMakeLists.txt also checks the includes).
function(nomyra_everything_target)
  get_property(_libs GLOBAL PROPERTY NOMYRA_LIBS)
  get_property(_ui GLOBAL PROPERTY NOMYRA_UI_LIBS)
  add_library(nomyra_everything INTERFACE)
  target_link_libraries(nomyra_everything INTERFACE ${_ui} ${_libs} wx::gui)
endfunction()
