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
