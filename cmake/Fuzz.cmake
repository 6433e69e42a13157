# Sanitizer and fuzzing builds.
#   DQ_SANITIZE: everything with AddressSanitizer and UndefinedBehaviorSanitizer;
#                any report stops the program (so a test fails).
#   DQ_FUZZ:     clang only; the same sanitizers plus libFuzzer coverage, and
#                the fuzz targets of fuzz/ (target dq_fuzzers builds them all).
option(DQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(DQ_FUZZ "Build the libFuzzer targets of fuzz/ (clang)" OFF)

if(DQ_SANITIZE OR DQ_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(DQ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "DQ_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(dq_fuzzers)
endif()

# dq_add_fuzzer(NAME SOURCE LIBS...)
#   With DQ_FUZZ: the fuzzer fuzz_NAME. When the tests are built (with or
#   without DQ_FUZZ): fuzz_replay_NAME, run by the test fuzz_replay.NAME on
#   every file of tests/fixtures/fuzz-NAME/ (seeds, and inputs that once
#   failed). The target's source compiles once for both programs, and the
#   replaying main once for all of them (dq_fuzz_replay_main, fuzz/).
function(dq_add_fuzzer name source)
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  add_library(fuzz_entry_${name} OBJECT ${src})
  target_link_libraries(fuzz_entry_${name} PRIVATE dq_fuzz_support ${ARGN})
  if(DQ_FUZZ)
    add_executable(fuzz_${name})
    target_link_libraries(fuzz_${name} PRIVATE fuzz_entry_${name} dq_fuzz_support ${ARGN})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(dq_fuzzers fuzz_${name})
  endif()
  if(DQ_BUILD_TESTS)
    add_executable(fuzz_replay_${name})
    target_link_libraries(fuzz_replay_${name} PRIVATE fuzz_entry_${name} dq_fuzz_replay_main dq_fuzz_support ${ARGN})
    add_test(NAME fuzz_replay.${name}
      COMMAND fuzz_replay_${name} ${CMAKE_SOURCE_DIR}/tests/fixtures/fuzz-${name})
    set_tests_properties(fuzz_replay.${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DQ_RESOURCES=${DQ_RESOURCE_DIR}")
  endif()
endfunction()
