# tp_add_gtest(<name> SOURCES ... LIBS ... [GL])
# One GoogleTest executable; each TEST becomes its own CTest case. GL marks tests that
# make a GL context: Mesa's driver leaks a little at exit, so leak detection is off there.
include(GoogleTest)
find_package(GTest REQUIRED)

function(tp_add_gtest name)
  cmake_parse_arguments(T "GL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(T_GL)
    set(asan "detect_leaks=0")
  else()
    set(asan "detect_leaks=1")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=${asan}:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
