# The tests' environment: the offscreen platform, and under the sanitizers a leak fails the test
# (the libraries' own leaks are listed, each with its reason, in tools/lsan.supp).
set(NM_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")

# nm_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest binary per layer; it runs on the offscreen platform so that widget tests
# need no display.
function(nm_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${NM_TEST_ENVIRONMENT}"
        TIMEOUT 600)
endfunction()

# nm_add_subdirectories(<dirs...>): adds each folder of the current source dir that holds a
# CMakeLists.txt, in the order given.
macro(nm_add_subdirectories)
    foreach(_nm_dir ${ARGN})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_nm_dir}/CMakeLists.txt)
            add_subdirectory(${_nm_dir})
        endif()
    endforeach()
endmacro()
