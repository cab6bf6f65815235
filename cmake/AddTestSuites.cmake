# Run by CTest before the tests (a test program's TEST_INCLUDE_FILES): lists the test cases of one
# GoogleTest program and adds one test per suite, which runs the program with --gtest_filter on
# that suite. A suite's cases then share one process: each process of a sanitizer build costs a
# good part of a second to start and end, and a test run of one process per case starts over a
# thousand of them.
# With TEST_SUITES_PER_SHARD above 1 the program's cases are dealt instead into shards of about
# that many suites' worth of cases, a test each (<program>/shard-<i>-of-<n>), which GoogleTest's
# sharding variables select: every case runs once, beside cases of other suites of its program.
#
# Set by the include file that calls it: TEST_CMAKE (the cmake program), TEST_PROGRAM, TEST_TIMEOUT, TEST_ENVIRONMENT (a list of
# NAME=VALUE), TEST_ENVIRONMENT_MODIFICATION (a list, may be empty), TEST_SUITES_PER_SHARD.
execute_process(COMMAND ${TEST_CMAKE} -E env ${TEST_ENVIRONMENT} ${TEST_PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE _listing RESULT_VARIABLE _result TIMEOUT 120)
get_filename_component(_program_name ${TEST_PROGRAM} NAME)
if(NOT _result EQUAL 0)
  # A program that cannot list its cases fails the run under its own name.
  add_test(${_program_name}.ListsItsTests ${TEST_PROGRAM} --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" _lines "${_listing}")
set(_suites "")
foreach(_line IN LISTS _lines)
  # A suite line starts in the first column and ends in a dot (a comment may follow); case lines
  # are indented.
  if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND _suites ${CMAKE_MATCH_1})
  endif()
endforeach()

# Adds one test with the properties every test of the program has, and the environment given.
function(_add_program_test _test _environment)
  add_test(${_test} ${ARGN})
  set_tests_properties(${_test} PROPERTIES TIMEOUT ${TEST_TIMEOUT} ENVIRONMENT "${_environment}")
  if(TEST_ENVIRONMENT_MODIFICATION)
    set_tests_properties(${_test} PROPERTIES ENVIRONMENT_MODIFICATION "${TEST_ENVIRONMENT_MODIFICATION}")
  endif()
endfunction()

list(LENGTH _suites _suite_count)
if(TEST_SUITES_PER_SHARD GREATER 1 AND _suite_count GREATER 0)
  math(EXPR _shards "(${_suite_count} + ${TEST_SUITES_PER_SHARD} - 1) / ${TEST_SUITES_PER_SHARD}")
  math(EXPR _last "${_shards} - 1")
  foreach(_index RANGE ${_last})
    _add_program_test(${_program_name}/shard-${_index}-of-${_shards}
                      "${TEST_ENVIRONMENT};GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_index}" ${TEST_PROGRAM})
  endforeach()
  return()
endif()
foreach(_suite IN LISTS _suites)
  # Named program/suite: two programs may have suites of one name.
  _add_program_test(${_program_name}/${_suite} "${TEST_ENVIRONMENT}" ${TEST_PROGRAM} --gtest_filter=${_suite}.*)
endforeach()
