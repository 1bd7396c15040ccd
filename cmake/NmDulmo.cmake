# The tests' environment: the offscreen platform, and under the sanitizers a leak fails the test
# (the libraries' own leaks are listed, each with its reason, in tools/lsan.supp).
set(NM_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")

include(GoogleTest)

# nm_add_test(<name> SOURCES <files...> LIBS <targets...> [ENVIRONMENT <VAR=value...>]
#             [FIXTURES_REQUIRED <fixtures...>])
# One GoogleTest binary per layer. ctest sees each of its tests on its own, named
# <binary>.<Suite>.<Test> as GoogleTest names it, so that a failure names its test and `ctest -R`
# picks single tests.
# The list is read from the binary after each build (--gtest_list_tests: no test runs, no display
# is opened). Each test runs in NM_TEST_ENVIRONMENT (widget tests need no display, a leak fails
# under the sanitizers); the PostgreSQL and ODBC variables pass through from the environment ctest
# runs in.
function(nm_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT;FIXTURES_REQUIRED" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name}
        TEST_PREFIX ${name}.
        TEST_LIST ${name}_TESTS
        NO_PRETTY_TYPES NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${name} TIMEOUT 600)
    # The properties that are lists (gtest_discover_tests would split them) are set by a file
    # ctest reads after the list of the binary's tests.
    set(_env ${NM_TEST_ENVIRONMENT} ${T_ENVIRONMENT})
    set(_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${_file}
        "if(${name}_TESTS)\n"
        "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
        "    ENVIRONMENT [==[${_env}]==]\n")
    if(T_FIXTURES_REQUIRED)
        file(APPEND ${_file} "    FIXTURES_REQUIRED [==[${T_FIXTURES_REQUIRED}]==]\n")
    endif()
    file(APPEND ${_file} "  )\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
endfunction()

# nm_add_subdirectories(<dirs...>): adds each folder of the current source dir, in the order
# given. A folder without a CMakeLists.txt stops the configuration: a layer must not drop out of
# the build unnoticed.
macro(nm_add_subdirectories)
    foreach(_nm_dir ${ARGN})
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_nm_dir}/CMakeLists.txt)
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${_nm_dir} has no CMakeLists.txt")
        endif()
        add_subdirectory(${_nm_dir})
    endforeach()
endmacro()
