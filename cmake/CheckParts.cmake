# Checks that the parts of a window offer intents and hand out nothing
# (cmake -DSOURCE_DIR=... -P).
#
# A window made of parts (section/ui/Section.h, whose accessors name the
# parts: Entries(), Preview(), ...) lets its parts follow its model; a part
# offers intents and answers what it shows, but never hands out its
# controls or its state. Two rules:
#
# - A public method of a part (a class deriving from the parts' base, in a
#   header beside the window) returns no pointer or reference other than to
#   a document object (tcDocument, tcNode, tcEntry, tcLanguage, tcAttribute,
#   tcElement, tcFilter, the section's corpus of texts tcCorpus), a named
#   command interface (tcInterface), a window
#   of the same kind (CSection) or a string; a control, a pane, a row model
#   or a set of marks it holds stays inside it. An interface the part
#   implements for its own controls is implemented privately.
# - No code uses a member of what a part's method gave back unless it is a
#   value or a document object: a chain like Host().Entries().Rows().GetNum()
#   or w->Tree().GetTree()->SelectItem(...) reaches through the part into
#   its members.
# - A part's file (one that declares a part or defines a member of one)
#   does not include the window's header: the part is handed the
#   collaborators it uses. The files that still do are listed in
#   cmake/WholeWindowParts.txt; the list only shrinks.
#
# The windows are the rows of _windows (window header and the parts' base).
# SOURCE_DIR may be a small tree of the same layout (the check's fixture).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CodeLines.cmake)

set(_windows "section/ui/Section.h:CSectionPart")
set(_allowed_pointers "tcDocument|tcNode|tcEntry|tcLanguage|tcAttribute|tcElement|tcFilter|tcCorpus|tcInterface|CSection")

set(_faults "")
set(_including_count 0)

# The text of a file without its comments and string literals.
function(read_code path out)
  file(READ "${path}" text)
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "\"\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Whether a declared return type (the text before the method's name)
# hands something out: handout_kind is "value", "allowed" or "handout".
function(return_kind type out)
  string(STRIP "${type}" type)
  while(type MATCHES "^(virtual|static|inline|explicit|constexpr|friend)[ \t\n]+")
    string(REGEX REPLACE "^(virtual|static|inline|explicit|constexpr|friend)[ \t\n]+" "" type "${type}")
  endwhile()
  string(REGEX REPLACE "[ \t\n]+" " " type "${type}")
  if(NOT type MATCHES "[*&]$")
    set(${out} "value" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "[ ]*[*&]+$" "" base "${type}")
  if(type MATCHES "\\*$" AND base MATCHES "^(const )?(${_allowed_pointers})$")
    set(${out} "allowed" PARENT_SCOPE)
  elseif(type MATCHES "&$" AND base MATCHES "^const std::w?string$")
    set(${out} "allowed" PARENT_SCOPE)
  elseif(type MATCHES "\\*$" AND base MATCHES "^const (char|wchar_t)$")
    set(${out} "allowed" PARENT_SCOPE)
  else()
    set(${out} "handout" PARENT_SCOPE)
  endif()
endfunction()

foreach(window IN LISTS _windows)
  string(REPLACE ":" ";" pair "${window}")
  list(GET pair 0 window_header)
  list(GET pair 1 part_base)
  get_filename_component(window_dir "${window_header}" DIRECTORY)
  if(NOT EXISTS "${SOURCE_DIR}/${window_header}")
    string(APPEND _faults "  ${window_header}: the window's header is missing\n")
    continue()
  endif()

  # The parts' classes and the headers that declare them.
  set(parts "")
  file(GLOB headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${window_dir}/*.h")
  foreach(h IN LISTS headers)
    file(STRINGS "${SOURCE_DIR}/${h}" lines)
    set(depth 0)
    set(class "")
    set(class_depth 0)
    set(access "private")
    set(statement "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "//.*$" "" line "${line}")
      if(class STREQUAL "" AND line MATCHES "^[ \t]*class[ \t]+([A-Za-z_][A-Za-z0-9_]*)[^;]*:[^;]*public[ \t]+${part_base}([^A-Za-z0-9_]|$)")
        set(class "${CMAKE_MATCH_1}")
        set(class_depth ${depth})
        math(EXPR body_depth "${depth} + 1")
        set(access "private")
        set(statement "")
        list(APPEND parts "${class}")
        set(PART_HEADER_${class} "${h}")
        set(PART_METHODS_${class} "")
      elseif(NOT class STREQUAL "" AND depth EQUAL body_depth)
        if(line MATCHES "^[ \t]*(public|private|protected)[ \t]*:(.*)$")
          set(access "${CMAKE_MATCH_1}")
          set(line "${CMAKE_MATCH_2}")
        endif()
        string(APPEND statement " ${line}")
        # A declaration ends at its ';' or at the opening of its body.
        if(statement MATCHES "[;{]")
          string(REGEX MATCH "^[^;{]*" decl "${statement}")
          set(statement "")
          if(access STREQUAL "public" AND decl MATCHES "^(.*[^A-Za-z0-9_~])([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
            set(type "${CMAKE_MATCH_1}")
            set(name "${CMAKE_MATCH_2}")
            if(NOT name STREQUAL "operator" AND NOT type MATCHES "(^|[^A-Za-z0-9_])(operator|using|typedef)([^A-Za-z0-9_]|$)"
               AND NOT type MATCHES "^[ \t]*$" AND NOT type MATCHES "~[ \t]*$")
              return_kind("${type}" kind)
              list(APPEND PART_METHODS_${class} "${name}")
              set(KIND_${class}_${name} "${kind}")
              if(kind STREQUAL "handout")
                string(STRIP "${type}" shown)
                string(APPEND _faults "  ${h}: ${class}::${name} hands out ${shown}: offer an intent, or what it shows by value\n")
              endif()
            endif()
          endif()
        endif()
      endif()
      # The depth after this line.
      string(REGEX MATCHALL "{" opens "${line}")
      string(REGEX MATCHALL "}" closes "${line}")
      list(LENGTH opens o)
      list(LENGTH closes c)
      math(EXPR depth "${depth} + ${o} - ${c}")
      if(NOT class STREQUAL "" AND depth LESS_EQUAL class_depth AND c GREATER 0)
        set(class "")
      endif()
    endforeach()
  endforeach()

  # The parts' files that include the whole window: a part gets the
  # collaborators it uses (the model, a signal, a function of the window),
  # not the window. A part's file declares a part or defines a member of
  # one; those still including the window are listed in
  # cmake/WholeWindowParts.txt (of SOURCE_DIR), a list that only shrinks.
  nomyra_read_list("${SOURCE_DIR}/cmake/WholeWindowParts.txt" listed)
  list(JOIN parts "|" part_names)
  string(REPLACE "." "[.]" window_include "${window_header}")
  get_filename_component(window_stem "${window_header}" NAME_WE)
  file(GLOB part_files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${window_dir}/*.h" "${SOURCE_DIR}/${window_dir}/*.cpp")
  set(including "")
  foreach(f IN LISTS part_files)
    get_filename_component(stem "${f}" NAME_WE)
    if(stem STREQUAL window_stem)
      continue()
    endif()
    read_code("${SOURCE_DIR}/${f}" code)
    file(READ "${SOURCE_DIR}/${f}" raw)
    if(NOT code MATCHES "(class[ \t\n]+(${part_names})[^;{]*:|(^|[^A-Za-z0-9_:])(${part_names})::~?[A-Za-z_][A-Za-z0-9_]*[ \t\n]*[(])")
      continue()
    endif()
    if(NOT raw MATCHES "#include[ \t]+\"${window_include}\"")
      continue()
    endif()
    nomyra_found("${f}" "${listed}" including _faults
                 "  ${f}: a part's file includes the whole window (${window_header}): hand the part the collaborators it uses\n")
  endforeach()
  nomyra_listed_no_more("${listed}" "${including}" cmake/WholeWindowParts.txt "includes the whole window" _faults)
  list(LENGTH including _including_count)

  # The window's accessors of its parts.
  read_code("${SOURCE_DIR}/${window_header}" window_code)
  string(REGEX MATCHALL "(const[ \t]+)?C[A-Za-z0-9_]*&[ \t]+[A-Z][A-Za-z0-9_]*\\(\\)[ \t]*(const[ \t]*)?{" accessor_decls "${window_code}")
  set(accessors "")
  foreach(d IN LISTS accessor_decls)
    string(REGEX REPLACE "^(const[ \t]+)?(C[A-Za-z0-9_]*)&[ \t]+([A-Z][A-Za-z0-9_]*).*$" "\\2;\\3" cp "${d}")
    list(GET cp 0 cls)
    list(GET cp 1 acc)
    list(FIND parts "${cls}" known)
    if(known GREATER_EQUAL 0)
      list(APPEND accessors "${acc}")
      set(CLASS_OF_${acc} "${cls}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES accessors)
  if(NOT accessors)
    string(APPEND _faults "  ${window_header}: no accessor of a part found\n")
    continue()
  endif()
  list(JOIN accessors "|" alternatives)

  # Chains through what a part's method gave back, in every source file.
  set(args "\\(([^()]|\\(([^()]|\\([^()]*\\))*\\))*\\)")
  set(chain "(\\.|->)[ \t\n]*(${alternatives})\\(\\)[ \t\n]*\\.[ \t\n]*[A-Za-z_][A-Za-z0-9_]*[ \t\n]*${args}[ \t\n]*(->|\\.)[ \t\n]*[A-Za-z_~]")
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
  foreach(f IN LISTS sources)
    if(f MATCHES "^(build[^/]*|cmake|scripts|Data|docs|tests/data)/")
      continue()
    endif()
    read_code("${SOURCE_DIR}/${f}" code)
    # The application context's settings are not the settings part.
    string(REPLACE "tApp()->Settings()" "tApp()->AppSettings()" code "${code}")
    string(REGEX MATCHALL "${chain}" hits "${code}")
    # Each hit is looked for after the one before it, for its line.
    set(rest "${code}")
    set(lines_before 0)
    foreach(hit IN LISTS hits)
      string(REGEX REPLACE "^(\\.|->)[ \t\n]*(${alternatives})\\(\\)[ \t\n]*\\.[ \t\n]*([A-Za-z_][A-Za-z0-9_]*).*$" "\\2;\\3" am "${hit}")
      list(GET am 0 acc)
      list(GET am 1 method)
      set(cls "${CLASS_OF_${acc}}")
      set(kind "${KIND_${cls}_${method}}")
      string(FIND "${rest}" "${hit}" pos)
      set(line "?")
      if(pos GREATER_EQUAL 0)
        string(SUBSTRING "${rest}" 0 ${pos} before)
        string(REGEX MATCHALL "\n" breaks "${before}")
        list(LENGTH breaks n)
        math(EXPR lines_before "${lines_before} + ${n}")
        math(EXPR line "${lines_before} + 1")
        string(LENGTH "${hit}" hit_length)
        math(EXPR after "${pos} + ${hit_length}")
        string(SUBSTRING "${rest}" ${after} -1 rest)
        string(REGEX MATCHALL "\n" breaks "${hit}")
        list(LENGTH breaks n)
        math(EXPR lines_before "${lines_before} + ${n}")
      endif()
      if(kind STREQUAL "handout")
        string(REGEX REPLACE "[ \t\n]+" " " shown "${hit}")
        string(REGEX REPLACE "^(\\.|->) *" "" shown "${shown}")
        string(APPEND _faults "  ${f}:${line}: ${shown}... uses a member of what ${cls}::${method} handed out\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_faults)
  message(FATAL_ERROR "Parts that hand out their controls or state, or chains through them:\n${_faults}")
endif()
message(STATUS "Every part offers intents and hands out nothing (${_including_count} part files still include the whole window).")
