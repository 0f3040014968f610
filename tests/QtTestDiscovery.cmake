# Splits a Qt Test binary into several ctest tests, a few test functions each, so ctest runs them
# side by side, as gtest_discover_tests does for GoogleTest. Not one test per function: each
# process pays for a QApplication and its fonts, which on a busy machine outweighs the gain.
# The functions are listed after each build of the binary, on the offscreen platform.
set(_QTEST_ADD_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QtTestAddTests.cmake)

function(qtest_discover_tests target functions_per_test)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D TEST_TARGET=${target} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
                -D FUNCTIONS_PER_TEST=${functions_per_test} -D CTEST_FILE=${list_file}
                -P ${_QTEST_ADD_TESTS_SCRIPT}
        BYPRODUCTS ${list_file}
        VERBATIM)
    file(WRITE ${include_file}
        "if(EXISTS [==[${list_file}]==])\n"
        "    include([==[${list_file}]==])\n"
        "else()\n"
        "    add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
