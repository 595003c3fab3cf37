# Helpers shared by every CMakeLists of the tree.

set(CASCADE_DIST ${CMAKE_BINARY_DIR}/dist)

# cascade_dist(<target> <folder under the install image> <Windows file name>)
# Lays the built file out in build/<cfg>/dist under the system's own name.
# The image's file is a hard link to the built one (every reader copies it out of the image),
# made by ln: two processes of cmake a file cost more kernel time than the link itself.
function(cascade_dist target folder winname)
  file(MAKE_DIRECTORY ${CASCADE_DIST}/${folder})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ln -f $<TARGET_FILE:${target}> ${CASCADE_DIST}/${folder}/${winname}
    VERBATIM)
  set_property(TARGET ${target} PROPERTY CASCADE_WINNAME ${winname})
  set_property(GLOBAL APPEND PROPERTY CASCADE_DIST_TARGETS ${target})
endfunction()

# cascade_test(<name> SOURCES ... LIBS ...): one GoogleTest program registered with CTest, with
# the tests' own main (tests/support/test_main.cpp).
function(cascade_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testmain testsupport GTest::gtest GTest::gmock)
  # Each test source costs a compile of the test framework's headers and instantiations
  # (seconds a file), so a program's test files are compiled eight to a unit: names local
  # to a test file must not clash within its program. Product files a test program compiles
  # itself stay units of their own. With units this size a precompiled header of the
  # framework no longer pays: mapping its 100 MB image costs a unit what parsing saves.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(src ${T_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    if(NOT abs MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${name})
  # The programs a test starts run under the emulator that runs the test (plat/program.h).
  set(env "CASCADE_BUILD=${CMAKE_BINARY_DIR}")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND env "CASCADE_EMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()
