# Run by CTest before the tests (a test program's TEST_INCLUDE_FILES): lists the test cases of one
# GoogleTest program and adds one test per suite, which runs the program with --gtest_filter on
# that suite. A suite's cases then share one process: each process of a sanitizer build costs a
# good part of a second to start and end, and a test run of one process per case starts over a
# thousand of them.
#
# Set by the include file that calls it: TEST_CMAKE (the cmake program), TEST_PROGRAM, TEST_TIMEOUT, TEST_ENVIRONMENT (a list of
# NAME=VALUE), TEST_ENVIRONMENT_MODIFICATION (a list, may be empty).
execute_process(COMMAND ${TEST_CMAKE} -E env ${TEST_ENVIRONMENT} ${TEST_PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE _listing RESULT_VARIABLE _result TIMEOUT 120)
get_filename_component(_program_name ${TEST_PROGRAM} NAME)
if(NOT _result EQUAL 0)
  # A program that cannot list its cases fails the run under its own name.
  add_test(${_program_name}.ListsItsTests ${TEST_PROGRAM} --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" _lines "${_listing}")
foreach(_line IN LISTS _lines)
  # A suite line starts in the first column and ends in a dot (a comment may follow); case lines
  # are indented.
  if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    # Named program/suite: two programs may have suites of one name.
    set(_suite ${CMAKE_MATCH_1})
    set(_test ${_program_name}/${_suite})
    add_test(${_test} ${TEST_PROGRAM} --gtest_filter=${_suite}.*)
    set_tests_properties(${_test} PROPERTIES TIMEOUT ${TEST_TIMEOUT} ENVIRONMENT "${TEST_ENVIRONMENT}")
    if(TEST_ENVIRONMENT_MODIFICATION)
      set_tests_properties(${_test} PROPERTIES ENVIRONMENT_MODIFICATION "${TEST_ENVIRONMENT_MODIFICATION}")
    endif()
  endif()
endforeach()
