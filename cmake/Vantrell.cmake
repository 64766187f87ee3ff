# Shared helpers for the project's CMake files.
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

# vantrell_test(<name> [REAL_WINDOW] [PREFIX <prefix>] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable, run headless through the platform's testing layer,
# which the shared main (tests/support/test_main.cpp) installs.
# REAL_WINDOW tests start an X server of their own and drive a program with
# real key presses; they run one at a time, so that the timing of a person at
# the keyboard holds even while the rest of the suite loads the machine.
function(vantrell_test name)
  cmake_parse_arguments(T "REAL_WINDOW" "PREFIX" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_main platform_testing GTest::gtest)
  set(properties ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;VANTRELL_HEADLESS=1")
  if(T_REAL_WINDOW)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${T_PREFIX}" PROPERTIES ${properties})
endfunction()

# vantrell_fuzz_target(<name> SOURCES <files...> LIBS <targets...>)
# One parser of outside input behind LLVMFuzzerTestOneInput. With VANTRELL_FUZZ
# (clang) it is the libFuzzer program <name>_fuzzer; otherwise a test that
# replays every input kept in fuzz/corpus/<name>/ through the same function.
function(vantrell_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(VANTRELL_FUZZ)
    add_executable(${name}_fuzzer ${F_SOURCES})
    target_link_libraries(${name}_fuzzer PRIVATE ${F_LIBS})
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name}_fuzzer)
  else()
    vantrell_test(fuzz_${name}_replay PREFIX "fuzz_${name}." SOURCES ${PROJECT_SOURCE_DIR}/fuzz/replay_test.cpp ${F_SOURCES}
                  LIBS ${F_LIBS})
    target_compile_definitions(fuzz_${name}_replay PRIVATE
      VANTRELL_FUZZ_CORPUS="${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}")
  endif()
endfunction()
