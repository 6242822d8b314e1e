# tp_add_gtest(<name> SOURCES ... LIBS ... [GL] [HEAVY])
# One GoogleTest executable; each TEST becomes its own CTest case. GL marks tests that
# make a GL context: Mesa's driver leaks a little at exit, so leak detection is off there.
# HEAVY marks tests that render for long (whole effects, many times over): they take the
# resource lock "e2e" of tp_add_e2e_test below.
include(GoogleTest)
find_package(GTest REQUIRED)

function(tp_add_gtest name)
  cmake_parse_arguments(T "GL;HEAVY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(T_GL)
    set(asan "detect_leaks=0")
  else()
    set(asan "detect_leaks=1")
  endif()
  set(lock)  # first: the list after ENVIRONMENT is read as more names and values
  if(T_HEAVY)
    set(lock RESOURCE_LOCK e2e)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES ${lock}
      ENVIRONMENT "ASAN_OPTIONS=${asan}:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# tp_add_e2e_test(<name> COMMAND ... [WORKING_DIRECTORY dir] [TIMEOUT seconds])
# A test that keeps both processors busy for long: the real program on an X server of its own,
# the fuzzers. Every such test takes the one resource lock "e2e", so that under ctest -j they
# run one at a time (beside the quick tests) and none starves another of the processor. A test
# added with add_test joins them with set_tests_properties(... PROPERTIES RESOURCE_LOCK e2e).
function(tp_add_e2e_test name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK e2e TIMEOUT ${T_TIMEOUT})
endfunction()
