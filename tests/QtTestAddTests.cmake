# Run by qtest_discover_tests after a build: asks the binary for its test functions and writes
# into CTEST_FILE one test per FUNCTIONS_PER_TEST of them, dealt out in turn so that slow
# neighbours land in different tests.
set(ENV{QT_QPA_PLATFORM} offscreen)
# Listing is not a test; what Qt's libraries keep until exit must not fail the build.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(COMMAND ${TEST_EXECUTABLE} -functions
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} -functions failed (${result}):\n${output}${errors}")
endif()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${output}")
list(TRANSFORM functions REPLACE "\\(\\)$" "")
list(LENGTH functions count)
if(count EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test functions:\n${output}${errors}")
endif()
math(EXPR tests "(${count} + ${FUNCTIONS_PER_TEST} - 1) / ${FUNCTIONS_PER_TEST}")
set(script "")
foreach(test RANGE 1 ${tests})
    set(mine "")
    math(EXPR index "${test} - 1")
    while(index LESS count)
        list(GET functions ${index} function)
        string(APPEND mine " ${function}")
        math(EXPR index "${index} + ${tests}")
    endwhile()
    set(name "${TEST_TARGET}.${test}")
    string(APPEND script "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==]${mine})\n"
        "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
endforeach()
file(WRITE ${CTEST_FILE} "${script}")
