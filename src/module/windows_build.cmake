# The 32-bit Windows build: the module library with the part of the text library it uses, and
# its tests run under Wine. GoogleTest is built for the target from Debian's source package.
add_library(quvarin_text STATIC ${CMAKE_SOURCE_DIR}/src/text/text.cpp)
target_include_directories(quvarin_text PUBLIC ${CMAKE_SOURCE_DIR}/src)
quvarin_warnings(quvarin_text)

add_subdirectory(src/module)

if(QUVARIN_TESTS)
    set(QUVARIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${QUVARIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

    # Each test program is one CTest test, run by the cross-compiling emulator (Wine).
    function(quvarin_test name)
        cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
        add_executable(${name} ${ARG_SOURCES})
        quvarin_warnings(${name})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
        target_compile_definitions(${name} PRIVATE QUVARIN_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endfunction()

    enable_testing()
    add_subdirectory(tests/support/pe_builder)
    add_subdirectory(tests/module)
endif()
