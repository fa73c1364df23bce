# Checks that includes point down the layers (cmake -DSOURCE_DIR=... -P).
#
# Every folder has a layer; a file may include files of its own folder and
# of folders in lower layers, never of a folder in the same or a higher
# layer. A folder's ui/ part may include its own logic, never the other way
# round, and logic never includes any ui/ part. lua/ui, the script classes
# of the windows, sits above the windows it binds, and so does stresstest,
# which drives them; app/main, the composition root, is above everything.
# A folder with sources that is not in the table fails the check too: give
# it its layer here when it is added.
#
# fendcore/, layer 0, is layered within too: each of its subfolders has a
# row below, and the same rule holds between them (a subfolder includes its
# own files and those of lower rows only). Every subfolder of fendcore/
# needs a row. SOURCE_DIR may be a small tree of the same layout (the
# check's own test fixtures).
cmake_minimum_required(VERSION 3.25)

set(_layers
  fendcore=0
  common=1
  search=2 statistics=2 storage=2 network=2 webengine=2 office=2
  import=3 export=3 compare=3 terminology=3 corpus=3 tools=3
  lua=4
  preview=4 editing=4 docconfig=4
  app=5
  section=6
  frame=7
  lua/ui=8 stresstest=8
  app/main=9)
# The rows of fendcore/, lowest first: text, files and threads; the log;
# the interface's catalogue, locks and work queues; the application context
# and services; property stores; live-object handles and interfaces;
# events; the leaves that need only those; the structure definition and the sort methods; style sets;
# the document model; what works on a document (its styles, entry order,
# search); the IO layer and the native file; filters; rendering.
set(_core_rows
  base=0
  log=1
  loc=2 work=2
  app=3
  props=4
  registry=5
  events=6
  unicode=7 spell=7 misc=7 settings=7 script=7 words=7
  dtd=8 collate=8
  styles=9
  model=10
  actions=11 docstyles=11 sort=11 search=11
  io=12
  filter=13
  render=14)
# A layer's rank is its layer times 100 plus, inside fendcore/, the row.
foreach(entry IN LISTS _layers)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 rank)
  math(EXPR rank "${rank} * 100")
  set(RANK_${name} ${rank})
endforeach()
foreach(entry IN LISTS _core_rows)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 row)
  set(RANK_fendcore/${name} ${row})
endforeach()

# The folder (app/main, fendcore/<subfolder>, or the first path part) and
# whether the path lies in its ui/ part; folder "" for a path outside the
# folders.
function(classify path out_folder out_ui)
  set(folder "")
  set(ui 0)
  if(path MATCHES "^fendcore/([A-Za-z0-9_]+)/(.*)$")
    set(folder "fendcore/${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_2 MATCHES "^ui/")
      set(ui 1)
    endif()
  elseif(path MATCHES "^fendcore/")
    set(folder "fendcore")
  elseif(path MATCHES "^app/main/")
    set(folder "app/main")
    set(ui 1)  # the composition root builds windows
  elseif(path MATCHES "^lua/ui/")
    set(folder "lua/ui")
    set(ui 1)
  elseif(path MATCHES "^([A-Za-z0-9_]+)/(.*)$")
    set(folder ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_2 MATCHES "^ui/")
      set(ui 1)
    endif()
  endif()
  set(${out_folder} "${folder}" PARENT_SCOPE)
  set(${out_ui} ${ui} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
set(_faults "")
foreach(f IN LISTS _files)
  if(f MATCHES "^(build[^/]*|tests|bench|cmake|scripts|Data|docs)/" OR NOT f MATCHES "/")
    continue()
  endif()
  classify("${f}" src_folder src_ui)
  if(NOT DEFINED RANK_${src_folder})
    string(APPEND _faults "  ${f}: folder '${src_folder}' has no layer in cmake/CheckLayers.cmake\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${f} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
    classify("${inc}" dst_folder dst_ui)
    if(NOT DEFINED RANK_${dst_folder} OR NOT EXISTS ${SOURCE_DIR}/${inc})
      continue()  # a file of the same folder, or not a project file
    endif()
    set(bad "")
    if(dst_ui AND NOT src_ui)
      set(bad "logic includes a window part")
    elseif(dst_folder STREQUAL src_folder)
      # its own folder
    elseif(RANK_${dst_folder} GREATER_EQUAL RANK_${src_folder})
      set(bad "'${src_folder}' (rank ${RANK_${src_folder}}) includes '${dst_folder}' (rank ${RANK_${dst_folder}})")
    endif()
    if(bad)
      string(APPEND _faults "  ${f}: #include \"${inc}\": ${bad}\n")
    endif()
  endforeach()
endforeach()

if(_faults)
  message(FATAL_ERROR "Includes that point up or sideways:\n${_faults}")
endif()
message(STATUS "Every include points down the layers.")
