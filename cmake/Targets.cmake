# Warnings apply to our own code only; third-party headers come in as SYSTEM includes.
function(demolition_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra)
    endif()
endfunction()

# demolition_library(name SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(demolition_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    demolition_warnings(${name})
endfunction()

# demolition_test(name SOURCES ... DEPS ...): one GoogleTest executable registered with ctest.
function(demolition_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
    demolition_warnings(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(EMSCRIPTEN)
        # One node process per suite: starting the runtime per test case would cost more than the tests.
        target_link_options(${name} PRIVATE ${DEMOLITION_NODE_TEST_OPTIONS})
        add_test(NAME ${name} COMMAND ${DEMOLITION_NODE} --no-experimental-fetch $<TARGET_FILE:${name}>
                 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "DEMOLITION_ASSETS=${CMAKE_BINARY_DIR}/bin/assets.zip"
                                                LABELS web)
        return()
    endif()
    include(GoogleTest)
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "DEMOLITION_ASSETS=${CMAKE_BINARY_DIR}/bin/assets.zip")
endfunction()

# demolition_bench(name SOURCES ... DEPS ...): a Google Benchmark program, not part of ctest.
function(demolition_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    demolition_warnings(${name})
endfunction()
