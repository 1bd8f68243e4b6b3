# Registers a GoogleTest program with CTest as one test per test suite (`Suite.*`), not one per
# case: every start of a test program loads the whole library stack and a QApplication (about
# 0.8 CPU-seconds), which per case cost more than most cases themselves. The test main resets
# shared state before every case, so the cases of a suite run one after another in one process.
#
# The suites are listed when ctest runs, from the program as built (like gtest_discover_tests'
# PRE_TEST mode), so new suites need no configure step.
#   tolvane_add_test_suites(target [TIMEOUT seconds-per-case] [ENVIRONMENT var=value...])

set(_tolvane_test_suites_script "${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake")

function(tolvane_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "ENVIRONMENT")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(program [==[$<TARGET_FILE:${target}>]==])
set(list_file [==[${base}_suites.cmake]==])
if(NOT EXISTS \"\${program}\")
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
else()
  if(NOT EXISTS \"\${list_file}\" OR \"\${program}\" IS_NEWER_THAN \"\${list_file}\")
    set(case_timeout [==[${arg_TIMEOUT}]==])
    set(environment [==[${arg_ENVIRONMENT}]==])
    set(working_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    include([==[${_tolvane_test_suites_script}]==])
  endif()
  include(\"\${list_file}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
