# Helper functions shared by every folder of the suite.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM} CACHE STRING "" FORCE)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM} CACHE STRING "" FORCE)
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_AUTOMOC ON)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
find_package(GTest REQUIRED)
include(GoogleTest)

set(KELVO_WARNINGS -Wall -Wextra)

# A test executable's files share their headers (Qt, GoogleTest, the code under
# test), which cost far more to parse than the tests themselves: built a few
# files to a unit, they are parsed once per unit. A helper defined in two test
# files of one executable then needs a name of its own in each.
option(KELVO_UNITY_TESTS "Build each test executable's files a few to a unit" ON)
set(KELVO_UNITY_TEST_BATCH 8 CACHE STRING "Test files per unit when KELVO_UNITY_TESTS is on")

# The same holds for the libraries and programs: their files share Qt and the
# layers below. A file-local helper then needs a name no other file of its
# target uses; a file that cannot share a unit sets SKIP_UNITY_BUILD_INCLUSION.
option(KELVO_UNITY "Build each library's and program's files a few to a unit" ON)
set(KELVO_UNITY_BATCH 8 CACHE STRING "Files per unit when KELVO_UNITY is on")

# kelvo_unity(target option batch): builds target's files batch to a unit when
# option is on.
function(kelvo_unity target option batch)
  if(${option})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# kelvo_add_library(name SOURCES ... [DEPS ...])
# A static library whose include root is the repository root.
function(kelvo_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  kelvo_unity(${name} KELVO_UNITY ${KELVO_UNITY_BATCH})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KELVO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# kelvo_add_executable(name SOURCES ... [DEPS ...])
function(kelvo_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kelvo_unity(${name} KELVO_UNITY ${KELVO_UNITY_BATCH})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KELVO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# Cases that run only in a process their parent test starts (under Xvfb, under
# a window manager, as a program the parent kills) have a suite named
# Under<something>: UnderXvfb, UnderXvfbAndOpenbox, UnderWindowManager, or
# Prefix/UnderXvfbCloses when parameterised. They skip anywhere else, so ctest
# lists only their parents, which run them; a skip in its summary is then a
# test that really did not run. A suite of ordinary cases takes another name.
set(KELVO_PARENT_RUN_CASES "Under*.*:*/Under*.*")

# kelvo_add_test(name LABEL unit|gui|integration|bench SOURCES ... [DEPS ...] [GUI] [COST n])
# Every test process gets its own suite root and runtime folder from the
# shared test main; GUI tests get a QApplication instead of a QCoreApplication.
# COST marks long tests, which ctest then starts first: started last, one of
# them alone would hold up the end of the run.
function(kelvo_add_test name)
  cmake_parse_arguments(ARG "GUI" "LABEL;COST" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "kelvo_add_test(${name}) needs a LABEL")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  kelvo_unity(${name} KELVO_UNITY_TESTS ${KELVO_UNITY_TEST_BATCH})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KELVO_WARNINGS})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE kelvo_test_main_gui ${ARG_DEPS})
  else()
    target_link_libraries(${name} PRIVATE kelvo_test_main ${ARG_DEPS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "-${KELVO_PARENT_RUN_CASES}"
    PROPERTIES LABELS ${ARG_LABEL} COST ${ARG_COST})
endfunction()
