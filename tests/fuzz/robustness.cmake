# libFuzzer targets: built only in a fuzz build (clang, -DORVELIA_FUZZ=ON).
# Each target replays its corpus as a regression test (label fuzz); the
# `fuzz` target runs every fuzzer for ORVELIA_FUZZ_SECONDS.
if(NOT ORVELIA_FUZZ)
  return()
endif()

add_custom_target(fuzz_targets)
add_custom_target(fuzz)

# orvelia_fuzzer(NAME SOURCE LIBS ...)
function(orvelia_fuzzer name source)
  add_executable(fuzz_${name} ${source})
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(fuzz_${name} PRIVATE orvelia_options ${ARGN})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets fuzz_${name})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  # Regression: every kept input must run clean.
  add_test(NAME fuzz_${name}_corpus COMMAND fuzz_${name} -runs=0 ${corpus})
  set_tests_properties(fuzz_${name}_corpus PROPERTIES LABELS fuzz)
  # Smoke: a short run from the corpus; new findings land in build/fuzz/<name>/.
  set(work ${CMAKE_BINARY_DIR}/fuzz/${name})
  add_test(NAME fuzz_${name}_smoke
    COMMAND ${CMAKE_COMMAND} -E chdir ${work}
            $<TARGET_FILE:fuzz_${name}> -max_total_time=${ORVELIA_FUZZ_SECONDS} -timeout=10
            -rss_limit_mb=2048 -print_final_stats=0 ${work}/corpus ${corpus})
  set_tests_properties(fuzz_${name}_smoke PROPERTIES LABELS fuzz-smoke
    TIMEOUT 600 FIXTURES_REQUIRED fuzzdirs)
  add_custom_target(fuzz_run_${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/corpus
    COMMAND ${CMAKE_COMMAND} -E chdir ${work} $<TARGET_FILE:fuzz_${name}>
            -max_total_time=${ORVELIA_FUZZ_SECONDS} -timeout=10 ${work}/corpus ${corpus}
    DEPENDS fuzz_${name} USES_TERMINAL)
  add_dependencies(fuzz fuzz_run_${name})
  file(MAKE_DIRECTORY ${work}/corpus)
endfunction()

add_test(NAME fuzz_dirs COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz)
set_tests_properties(fuzz_dirs PROPERTIES FIXTURES_SETUP fuzzdirs LABELS fuzz-smoke)

orvelia_fuzzer(index_files ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_index_files.cpp kelmar_core)
orvelia_fuzzer(lintova ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_lintova.cpp lintova)
