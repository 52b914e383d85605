# mirvessa_module(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [TEST_DEPS <targets...>]
#                 [TEST_ENV <VAR=value...>] [ISOLATED_NETWORK])
#
# Declares one module of the project as the library target mirvessa_<name>:
#   include/   public headers (added to the target's public include path)
#   src/       sources, recursively (*.cpp); a source named *_qpdf.cpp is compiled as C++17, because
#              qpdf 11's headers do not compile as C++20 or later under clang: such a file talks to
#              qpdf only and is reached through a header of its own that is valid C++17
#   tests/     *_test.cpp -> one GoogleTest binary <name>_tests, discovered by CTest (run with TEST_ENV)
#              ISOLATED_NETWORK: the tests open sockets; the binary (its listing too) runs in a network
#              namespace of its own with only loopback up (scripts/netns-loopback), label "rete"
#              bench_*.cpp -> one Google Benchmark binary <name>_bench, built but never run by CTest
#              fuzz_*.cpp  -> one libFuzzer binary each, built only with MIRVESSA_FUZZ (clang 16); its seed
#                             corpus is tests/corpus/<fuzz name>/ and CTest runs it for MIRVESSA_FUZZ_SECONDS
function(mirvessa_module name)
  cmake_parse_arguments(M "ISOLATED_NETWORK" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_ENV" ${ARGN})
  set(target mirvessa_${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${target} STATIC ${sources})
  file(GLOB_RECURSE qpdf_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*_qpdf.cpp)
  if(qpdf_sources)
    # The fuzz build announces the concepts level to libstdc++'s <expected> for every file; in
    # C++17 that makes libstdc++ use concepts that clang does not accept there.
    set(qpdf_options -std=c++17)
    if(MIRVESSA_FUZZ)
      list(APPEND qpdf_options -U__cpp_concepts)
    endif()
    set_source_files_properties(${qpdf_sources} PROPERTIES COMPILE_OPTIONS "${qpdf_options}"
                                                           SKIP_PRECOMPILE_HEADERS ON)
  endif()
  mirvessa_usa_pch(${target} libreria)
  add_library(mirvessa::${name} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})

  if(MIRVESSA_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    if(tests)
      add_executable(${name}_tests ${tests})
      target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                       ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${name}_tests PRIVATE ${target} ${M_TEST_DEPS} GTest::gtest GTest::gmock
                                                  GTest::gtest_main)
      target_compile_definitions(${name}_tests PRIVATE
        MIRVESSA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
      mirvessa_usa_pch(${name}_tests prove)
      mirvessa_ottimizza_prove(${name}_tests)
      set(test_properties LABELS ${name})
      if(M_TEST_ENV)
        list(APPEND test_properties ENVIRONMENT "${M_TEST_ENV}")
      endif()
      if(M_ISOLATED_NETWORK)
        # An address typed wrong fails at once instead of leaving the machine. The discovery
        # passes the emulator to the listing and to every test command.
        set_property(TARGET ${name}_tests PROPERTY CROSSCOMPILING_EMULATOR
                     ${PROJECT_SOURCE_DIR}/scripts/netns-loopback)
      endif()
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
                           PROPERTIES ${test_properties})
      if(M_ISOLATED_NETWORK)
        # A second label cannot pass through the discovery's property list (it flattens lists),
        # so it is set on the discovered tests by a file CTest reads after the discovery's own.
        set(rete_labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_rete.cmake)
        file(WRITE ${rete_labels}
             "if(${name}_tests_TESTS)\n"
             "  set_tests_properties(\${${name}_tests_TESTS} PROPERTIES LABELS \"${name};rete\")\n"
             "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${rete_labels})
      endif()
    endif()
  endif()

  if(MIRVESSA_FUZZ)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz_*.cpp)
    foreach(fuzzer IN LISTS fuzzers)
      get_filename_component(fuzz_name ${fuzzer} NAME_WE)
      add_executable(${fuzz_name} ${fuzzer})
      target_include_directories(${fuzz_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                      ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${fuzz_name} PRIVATE ${target} ${M_TEST_DEPS})
      target_link_options(${fuzz_name} PRIVATE -fsanitize=fuzzer)
      mirvessa_fuzz_test(${fuzz_name} ${CMAKE_CURRENT_SOURCE_DIR}/tests/corpus/${fuzz_name})
      set_property(GLOBAL APPEND PROPERTY MIRVESSA_FUZZERS ${fuzz_name})
    endforeach()
  endif()

  if(MIRVESSA_BENCHMARKS)
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/bench_*.cpp)
    if(benches)
      add_executable(${name}_bench ${benches})
      target_link_libraries(${name}_bench PRIVATE ${target} benchmark::benchmark benchmark::benchmark_main)
    endif()
  endif()
endfunction()

# mirvessa_fuzz_test(<fuzz target> <seed corpus dir>)
#
# Runs a libFuzzer target for MIRVESSA_FUZZ_SECONDS from its checked-in seeds, or for longer when
# the module sets MIRVESSA_FUZZ_MIN_SECONDS_<fuzz target> (a target whose input space is large).
# New inputs go to a scratch directory in the build tree, so the checked-in corpus is never written.
function(mirvessa_fuzz_test fuzz_name corpus)
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${fuzz_name}-scratch)
  set(seconds ${MIRVESSA_FUZZ_SECONDS})
  if(DEFINED MIRVESSA_FUZZ_MIN_SECONDS_${fuzz_name} AND seconds LESS MIRVESSA_FUZZ_MIN_SECONDS_${fuzz_name})
    set(seconds ${MIRVESSA_FUZZ_MIN_SECONDS_${fuzz_name}})
  endif()
  add_test(NAME ${fuzz_name}
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   $<TARGET_FILE:${fuzz_name}> -max_total_time=${seconds}
                   -rss_limit_mb=2048 -timeout=30 -print_final_stats=0 ${scratch} ${corpus})
  set_tests_properties(${fuzz_name} PROPERTIES LABELS fuzz
                       TIMEOUT 600
                       FIXTURES_REQUIRED ${fuzz_name}_scratch)
  add_test(NAME ${fuzz_name}_scratch COMMAND ${CMAKE_COMMAND} -E make_directory ${scratch})
  set_tests_properties(${fuzz_name}_scratch PROPERTIES FIXTURES_SETUP ${fuzz_name}_scratch LABELS fuzz)
endfunction()

# mirvessa_usa_pch(<target> libreria|prove)
#
# Compiles <target> against one of the two shared precompiled headers (cmake/pch). The headers
# are compiled once per build and reused by every module, which saves most of the parsing time of
# the standard library, fmt, nlohmann-json and GoogleTest. Only with GCC: clang is stricter about
# macros that differ between the header and a target, and its build (the fuzzers) is small.
function(mirvessa_usa_pch target kind)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT MIRVESSA_PCH)
    return()
  endif()
  set(carrier mirvessa_pch_${kind})
  if(NOT TARGET ${carrier})
    add_library(${carrier} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/vuoto.cpp)
    target_precompile_headers(${carrier} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h)
    target_link_libraries(${carrier} PRIVATE fmt::fmt nlohmann_json::nlohmann_json)
    if(kind STREQUAL "prove")
      target_link_libraries(${carrier} PRIVATE GTest::gtest GTest::gmock)
      # The header is only valid for files compiled at the same optimisation level.
      mirvessa_ottimizza_prove(${carrier})
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${carrier})
endfunction()

# mirvessa_ottimizza_prove(<target>)
#
# Compiles the test code of <target> at MIRVESSA_TEST_OPT (for instance -O0) instead of the build
# type's level. The code under test stays in the libraries at the build's level; the test files,
# heavy with framework templates and light on work, build about a third quicker unoptimised.
function(mirvessa_ottimizza_prove target)
  if(MIRVESSA_TEST_OPT)
    target_compile_options(${target} PRIVATE ${MIRVESSA_TEST_OPT})
  endif()
endfunction()
