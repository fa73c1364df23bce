# Checks that the section window's model stays split by concern
# (cmake -DSOURCE_DIR=... -P).
#
# The model (section/SectionModel.h) owns its concerns (the rows and their
# order, the selection, the marks, the filter, the window's settings), each
# a class of its own in a header of section/ that the model's header
# includes. Two rules:
#
# - No class of these headers declares more than _bound methods (distinct
#   names, constructors and private ones too, as scripts/command-counts
#   counts them): a class that passes it holds more than one concern and is
#   split, not the bound raised.
# - No accessor hands out a reference to change (a record, a set, the rows):
#   a change goes through an intent that tells its notice. A concern itself,
#   changed only by its intents, may be handed out.
#
# SOURCE_DIR may be a small tree of the same layout (the check's fixture).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CodeLines.cmake)

set(_model "section/SectionModel.h")
set(_bound 32)
set(_faults "")

# The code of a file (comments and the texts of strings out, see CodeLines.cmake)
# without the lines of the preprocessor.
function(read_code path out)
  nomyra_code_lines("${path}" lines)
  list(JOIN lines "\n" text)
  string(REGEX REPLACE "(^|\n)[ \t]*#[^\n]*" "\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The names of the functions declared at the top level of a class body
# whose own blocks (inline bodies, nested classes) are taken out already.
function(declared_methods body out)
  # Template arguments and parameter lists hold no declaration of the class.
  set(before "")
  while(NOT before STREQUAL body)
    set(before "${body}")
    string(REGEX REPLACE "<[^<>()]*>" "" body "${body}")
    string(REGEX REPLACE "\\(([^()]*)\\)" "@\\1%" body "${body}")
  endwhile()
  # A constructor's initializers name members, not methods.
  string(REGEX REPLACE "%[ \t\n]*:([ \t\n]*[A-Za-z_][A-Za-z0-9_]*[ \t\n]*@[^@%]*%[ \t\n]*,?)+" "%" body "${body}")
  string(REGEX MATCHALL "(~?[A-Za-z_][A-Za-z0-9_]*|operator[^ \t\n@%A-Za-z0-9_]+)[ \t\n]*@" calls "${body}")
  set(names "")
  foreach(c IN LISTS calls)
    string(REGEX REPLACE "[ \t\n]*@$" "" name "${c}")
    string(REGEX REPLACE "^~" "" name "${name}")
    if(NOT name MATCHES "^(if|for|while|switch|return|sizeof|decltype|static_assert|alignas|noexcept|throw|defined)$")
      list(APPEND names "${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

if(NOT EXISTS "${SOURCE_DIR}/${_model}")
  message(FATAL_ERROR "The model's header ${_model} is missing.")
endif()
file(READ "${SOURCE_DIR}/${_model}" model_text)
string(REGEX MATCHALL "#include[ \t]+\"section/[A-Za-z0-9_]+\\.h\"" includes "${model_text}")
set(headers "${_model}")
foreach(inc IN LISTS includes)
  string(REGEX REPLACE "^#include[ \t]+\"(.*)\"$" "\\1" h "${inc}")
  if(EXISTS "${SOURCE_DIR}/${h}")
    list(APPEND headers "${h}")
  endif()
endforeach()
list(REMOVE_DUPLICATES headers)

# The classes of the model and its concerns.
set(classes "")
foreach(h IN LISTS headers)
  read_code("${SOURCE_DIR}/${h}" code)
  string(REGEX MATCHALL "(class|struct)[ \t\n]+[A-Za-z_][A-Za-z0-9_]*[ \t\n]*(final[ \t\n]*)?(:[^{]*)?{" opened "${code}")
  foreach(o IN LISTS opened)
    string(REGEX REPLACE "^(class|struct)[ \t\n]+([A-Za-z_][A-Za-z0-9_]*).*$" "\\2" name "${o}")
    list(APPEND classes "${name}")
  endforeach()
endforeach()

# Accessors that hand out a reference to change.
foreach(h IN LISTS headers)
  read_code("${SOURCE_DIR}/${h}" code)
  string(REGEX MATCHALL "(^|[^A-Za-z0-9_:<>])[A-Za-z_][A-Za-z0-9_:<>*, ]*[ \t]*&[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*\\([ \t]*\\)[ \t]*(const[ \t]*)?{"
         accessors "${code}")
  foreach(a IN LISTS accessors)
    string(REGEX REPLACE "^[^A-Za-z_]" "" a "${a}")
    string(REGEX REPLACE "^(.*[^ \t])[ \t]*&[ \t]*([A-Za-z_][A-Za-z0-9_]*).*$" "\\1|\\2" pair "${a}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 type)
    list(GET pair 1 name)
    string(STRIP "${type}" type)
    if(type MATCHES "^const[ \t]" OR type MATCHES "^(return|else)$")
      continue()
    endif()
    list(FIND classes "${type}" concern)
    if(concern LESS 0)
      string(APPEND _faults "  ${h}: ${name}() hands out ${type}& to change: offer an intent that tells its notice\n")
    endif()
  endforeach()
endforeach()

set(largest 0)
set(largest_name "")
foreach(h IN LISTS headers)
  read_code("${SOURCE_DIR}/${h}" code)
  # A class's opening becomes a mark; the innermost blocks go one by one,
  # a class's body counted as it goes.
  string(REGEX REPLACE "(class|struct)[ \t\n]+([A-Za-z_][A-Za-z0-9_]*)[ \t\n]*(final[ \t\n]*)?(:[^{},]*(,[^{},]*)*)?{"
         "`\\2`" code "${code}")
  set(before "")
  while(NOT before STREQUAL code)
    set(before "${code}")
    string(REGEX MATCH "`([A-Za-z_][A-Za-z0-9_]*)`([^{}`]*)}" found "${code}")
    if(found)
      set(name "${CMAKE_MATCH_1}")
      declared_methods("${CMAKE_MATCH_2}" methods)
      list(LENGTH methods n)
      if(n GREATER largest)
        set(largest ${n})
        set(largest_name "${name}")
      endif()
      if(n GREATER _bound)
        string(APPEND _faults "  ${h}: ${name} declares ${n} methods, more than ${_bound}: split it by concern\n")
      endif()
      string(FIND "${code}" "${found}" at)
      string(LENGTH "${found}" length)
      string(SUBSTRING "${code}" 0 ${at} head)
      math(EXPR after "${at} + ${length}")
      string(SUBSTRING "${code}" ${after} -1 tail)
      set(code "${head},${tail}")
    else()
      string(REGEX REPLACE "{[^{}`]*}" "," code "${code}")
    endif()
  endwhile()
endforeach()

if(_faults)
  message(FATAL_ERROR "The section model is not split by concern, or hands out its state:\n${_faults}")
endif()
list(LENGTH headers n_headers)
message(STATUS "No class of the section model passes ${_bound} methods (the largest: ${largest_name} with ${largest}, in ${n_headers} headers).")
