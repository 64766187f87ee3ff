# Shared helpers for the project's CMake files.
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

# vantrell_test(<name> [REAL_WINDOW] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable, run headless through the platform's testing layer,
# which the shared main (tests/support/test_main.cpp) installs.
# REAL_WINDOW tests start an X server of their own and drive a program with
# real key presses; they run one at a time, so that the timing of a person at
# the keyboard holds even while the rest of the suite loads the machine.
function(vantrell_test name)
  cmake_parse_arguments(T "REAL_WINDOW" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_main platform_testing GTest::gtest)
  set(properties ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;VANTRELL_HEADLESS=1")
  if(T_REAL_WINDOW)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
