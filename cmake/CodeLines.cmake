# The code of a source file, line by line, for the architecture checks that
# look for names in it (included by cmake/Check*.cmake).
#
# nomyra_code_lines(<path> <variable>) sets the variable to a list with one
# element per line of the file, in order (so that an element's position is
# its line number less one), holding the line's code only: comments (block
# comments over several lines too) and the contents of string literals are
# taken out, so that a "/*" in a string opens no comment and a name in a
# text or a comment is not found. The characters that CMake lists treat
# specially are changed: ";" to ",", "[" and "]" to "(" and ")", "\" to "/".
function(nomyra_code_lines path out)
  file(READ ${path} text)
  # Escapes and character literals that hold a quote out first, so that the
  # string literals can go.
  string(REPLACE "\\\\" "__" text "${text}")
  string(REPLACE "\\\"" "__" text "${text}")
  string(REPLACE "'\"'" "''" text "${text}")
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(code "")
  set(inBlock FALSE)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "\"[^\"]*\"" "\"\"" line "${line}")
    if(inBlock)
      string(FIND "${line}" "*/" close)
      if(close LESS 0)
        list(APPEND code " ")
        continue()
      endif()
      math(EXPR close "${close} + 2")
      string(SUBSTRING "${line}" ${close} -1 line)
      set(inBlock FALSE)
    endif()
    string(REGEX REPLACE "/\\*.*\\*/" "" line "${line}")
    string(FIND "${line}" "/*" open)
    if(open GREATER_EQUAL 0)
      string(SUBSTRING "${line}" 0 ${open} line)
      set(inBlock TRUE)
    endif()
    string(REGEX REPLACE "//.*$" "" line "${line}")
    list(APPEND code "${line} ")
  endforeach()
  set(${out} "${code}" PARENT_SCOPE)
endfunction()

# nomyra_depth_after(<line> <open> <close> <depth variable>) adds to the
# depth variable the number of <open> characters in the line less the
# number of <close> ones (both regular expressions), never going below 0.
function(nomyra_depth_after _line _open _close _depthVariable)
  string(REGEX MATCHALL "${_open}" _opens "${_line}")
  string(REGEX MATCHALL "${_close}" _closes "${_line}")
  list(LENGTH _opens _o)
  list(LENGTH _closes _c)
  math(EXPR _d "${${_depthVariable}} + ${_o} - ${_c}")
  if(_d LESS 0)
    set(_d 0)
  endif()
  set(${_depthVariable} ${_d} PARENT_SCOPE)
endfunction()

# A list of paths the checks keep in a file, one a line (blank lines and
# "#" comments skipped): nomyra_read_list(<file> <variable>) sets the
# variable to its paths (empty when there is no file).
function(nomyra_read_list file out)
  set(paths "")
  if(EXISTS "${file}")
    file(STRINGS "${file}" rows)
    foreach(row IN LISTS rows)
      string(STRIP "${row}" row)
      if(NOT row STREQUAL "" AND NOT row MATCHES "^#")
        list(APPEND paths "${row}")
      endif()
    endforeach()
  endif()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# Such a list only shrinks: nomyra_listed_no_more(<listed> <found> <name>
# <what> <faults variable>) adds a fault for each path of the list
# <listed> that is not among <found> (its file, <name>, lists it although
# it <what> no more).
function(nomyra_listed_no_more listed found name what faults)
  set(gone ${listed})
  if(found)
    list(REMOVE_ITEM gone ${found})
  endif()
  foreach(f IN LISTS gone)
    string(APPEND ${faults} "  ${f}: listed in ${name} but ${what} no more: take it off\n")
  endforeach()
  set(${faults} "${${faults}}" PARENT_SCOPE)
endfunction()

# nomyra_found(<path> <listed> <found variable> <faults variable> <fault>)
# notes a path the check found (added to the found variable) and, when the
# list <listed> does not hold it, adds <fault> to the faults.
function(nomyra_found path listed found faults fault)
  set(paths "${${found}}")
  list(APPEND paths "${path}")
  set(${found} "${paths}" PARENT_SCOPE)
  list(FIND listed "${path}" at)
  if(at LESS 0)
    set(${faults} "${${faults}}${fault}" PARENT_SCOPE)
  endif()
endfunction()
