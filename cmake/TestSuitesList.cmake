# Run by ctest (see TestSuites.cmake): lists the suites of `program` and writes `list_file`, one
# add_test per suite. A suite may take case_timeout seconds per case, 30 minutes at most.

set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${program}" --gtest_list_tests
  WORKING_DIRECTORY "${working_directory}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Could not list the tests of ${program} (${status}):\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # "Suite.  # TypeParam = …" starts a suite; "  Case  # GetParam() = …" is one of its cases.
  string(REGEX REPLACE "  +#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()

set(content "")
foreach(suite IN LISTS suites)
  math(EXPR timeout "${case_timeout} * ${count_${suite}}")
  if(timeout GREATER 1800)
    set(timeout 1800)
  endif()
  string(APPEND content
    "add_test([==[${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${timeout}"
    " WORKING_DIRECTORY [==[${working_directory}]==]"
    " ENVIRONMENT [==[${environment}]==])\n")
endforeach()
file(WRITE "${list_file}" "${content}")
