# Tests that need a display (and for the end-to-end run a D-Bus session): ./test.sh runs ctest
# inside tools/testing/with-session-services.sh, which provides both. Without them the tests
# report themselves skipped.

if(TARGET varnel_shell_gtk)
  file(GLOB varnel_shell_window_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/window/*.cpp)
  add_executable(varnel_shell_window_tests ${varnel_shell_window_test_sources})
  target_link_libraries(varnel_shell_window_tests PRIVATE varnel_shell_gtk GTest::gtest GTest::gtest_main)
  target_link_options(varnel_shell_window_tests PRIVATE -Wl,--exclude-libs,ALL)
  gtest_discover_tests(varnel_shell_window_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

if(TARGET varnel)
  add_test(NAME shell_end_to_end
    COMMAND ${VARNEL_NODE} ${CMAKE_CURRENT_LIST_DIR}/e2e/shell.e2e.mjs)
  set_tests_properties(shell_end_to_end PROPERTIES
    ENVIRONMENT "VARNEL_BINARY=$<TARGET_FILE:varnel>;VARNEL_E2E_OUTPUT=${CMAKE_BINARY_DIR}/e2e"
    SKIP_RETURN_CODE 77
    TIMEOUT 600
    # One program per desktop session: the end-to-end run needs the session to itself.
    RUN_SERIAL TRUE
    FIXTURES_REQUIRED varnel_e2e_output)
  add_test(NAME shell_end_to_end_output COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/e2e)
  set_tests_properties(shell_end_to_end_output PROPERTIES FIXTURES_SETUP varnel_e2e_output)
endif()
