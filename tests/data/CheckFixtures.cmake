# What the architecture checks' fixture runners share: one check run over a
# small tree of the source layout, held to the faults the tree holds.
#
# nomyra_check_fixture(CHECK <script> TREE <folder> EXPECTED <text>...
#                      FINE <text>... [FAULTS <regex> <count>]
#                      [OUTPUT <variable>])
# fails when the check passes the tree, when an EXPECTED text is not in what
# it said, when a FINE text (a place that is no fault) is, or, with FAULTS,
# when the faults it reported (the matches of the regex) are not count: each
# reported once and nothing else. What it said, without line breaks and
# indents (CMake wraps long messages), goes to OUTPUT for the runner's own
# checks.
function(nomyra_check_fixture)
  cmake_parse_arguments(A "" "CHECK;TREE;OUTPUT" "EXPECTED;FINE;FAULTS" ${ARGN})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${A_TREE} -P ${A_CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  string(APPEND out "${err}")
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  set(problems "")
  if(rc EQUAL 0)
    string(APPEND problems "the check passed a tree with faults\n")
  endif()
  foreach(line IN LISTS A_EXPECTED)
    string(FIND "${flat}" "${line}" at)
    if(at LESS 0)
      string(APPEND problems "not reported: ${line}\n")
    endif()
  endforeach()
  foreach(fine IN LISTS A_FINE)
    string(FIND "${flat}" "${fine}" at)
    if(at GREATER_EQUAL 0)
      string(APPEND problems "reported although it is no fault: ${fine}\n")
    endif()
  endforeach()
  if(A_FAULTS)
    list(GET A_FAULTS 0 pattern)
    list(GET A_FAULTS 1 want)
    string(REGEX MATCHALL "${pattern}" faults "${flat}")
    list(LENGTH faults count)
    if(NOT count EQUAL want)
      string(APPEND problems "reported ${count} faults, not ${want}\n")
    endif()
  endif()
  if(problems)
    message(FATAL_ERROR "${problems}The check said:\n${out}")
  endif()
  if(A_OUTPUT)
    set(${A_OUTPUT} "${flat}" PARENT_SCOPE)
  endif()
endfunction()
