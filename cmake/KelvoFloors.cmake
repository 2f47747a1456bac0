# Floors: folders stacked in one-way layers. A floor is written
# "name:used,used[:test-used,test-used]": the folder of that name may use its
# own floor and the floors after the first colon; the files and targets of
# its tests/ folders also those after the second (demo data, shared
# fixtures). Folders in no floor (testsupport) may be used by any test, and a
# link through one of them counts as a link to what it links.
#
# The floors are applied to the whole tree, where every target and file
# belongs to the deepest floor folder it lies in (folders in no floor and
# used by none, such as bench and fuzz, are not checked), or, given a
# library PREFIX and an INCLUDE_PREFIX, to one program's own folders: a floor
# is then its one library <prefix>_<name> ("/" in the name as "_") and the
# files of its folder alone, and it must also list what its floors reach.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/KelvoTargets.cmake)

# Splits "name:used:test-used" into <out>_NAME, <out>_USES and <out>_TEST_USES.
function(kelvo_parse_floor entry out)
  string(REPLACE ":" ";" parts "${entry}")
  list(LENGTH parts count)
  if(count LESS 2 OR count GREATER 3)
    message(FATAL_ERROR "Floor \"${entry}\" is not name:used[:test-used]")
  endif()
  list(GET parts 0 name)
  list(GET parts 1 uses)
  set(test_uses "")
  if(count EQUAL 3)
    list(GET parts 2 test_uses)
  endif()
  string(REPLACE "," ";" uses "${uses}")
  string(REPLACE "," ";" test_uses "${test_uses}")
  set(${out}_NAME "${name}" PARENT_SCOPE)
  set(${out}_USES "${uses}" PARENT_SCOPE)
  set(${out}_TEST_USES "${test_uses}" PARENT_SCOPE)
endfunction()

# Reads floors into floor_names, floor_uses_<name> and floor_test_uses_<name>.
macro(kelvo_read_floors)
  set(floor_names)
  foreach(floor_entry IN ITEMS ${ARGN})
    kelvo_parse_floor("${floor_entry}" floor)
    list(APPEND floor_names ${floor_NAME})
    set(floor_uses_${floor_NAME} ${floor_USES})
    set(floor_test_uses_${floor_NAME} ${floor_TEST_USES})
  endforeach()
endmacro()

# The floor of a folder relative to the root: the longest floor it lies in.
function(kelvo_floor_of path names out)
  set(best "")
  foreach(name IN LISTS names)
    string(LENGTH "${name}" length)
    string(LENGTH "${best}" bestLength)
    string(FIND "${path}/" "${name}/" at)
    if(at EQUAL 0 AND length GREATER bestLength)
      set(best "${name}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The floors a floor's code may use (its tests' when test is true), read
# from what kelvo_read_floors set.
function(kelvo_floor_allowed name test out)
  set(allowed ${name} ${floor_uses_${name}})
  if(test)
    list(APPEND allowed ${floor_test_uses_${name}})
  endif()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# The floor of every target below the top folder, in floor_of_<target>, and
# whether it is a test's, in test_of_<target>; the targets to check in
# floor_targets, those in no floor in floor_free_targets, and each floor
# without its library in floor_refusals.
macro(kelvo_read_floor_targets root prefix)
  kelvo_targets_below(${CMAKE_SOURCE_DIR} floor_all_targets)
  set(floor_targets)
  set(floor_free_targets)
  set(floor_refusals)
  foreach(floor_target IN LISTS floor_all_targets)
    set(floor_of_${floor_target} "")
    set(test_of_${floor_target} OFF)
    if("${prefix}" STREQUAL "")
      get_target_property(floor_dir ${floor_target} SOURCE_DIR)
      file(RELATIVE_PATH floor_relative ${root} ${floor_dir})
      kelvo_floor_of("${floor_relative}" "${floor_names}" floor_of_${floor_target})
      if(floor_relative MATCHES "(^|/)tests(/|$)")
        set(test_of_${floor_target} ON)
      endif()
      list(APPEND floor_targets ${floor_target})
    endif()
    if(floor_of_${floor_target} STREQUAL "")
      list(APPEND floor_free_targets ${floor_target})
    endif()
  endforeach()
  if(NOT "${prefix}" STREQUAL "")
    foreach(floor_name IN LISTS floor_names)
      string(REPLACE "/" "_" floor_flat "${floor_name}")
      if(TARGET ${prefix}_${floor_flat})
        list(APPEND floor_targets ${prefix}_${floor_flat})
        set(floor_of_${prefix}_${floor_flat} ${floor_name})
      else()
        list(APPEND floor_refusals "floor ${floor_name} has no library ${prefix}_${floor_flat}")
      endif()
    endforeach()
  endif()
endmacro()

# kelvo_check_floor_links(FLOORS <floor>... [ROOT <folder>] [PREFIX <prefix>])
# Fails the configure naming each link against the floors: "a (floor x)
# links b (floor y)". A link is followed through targets in no floor to the
# first floor on its path, and with a prefix through every floor too.
function(kelvo_check_floor_links)
  cmake_parse_arguments(ARG "" "ROOT;PREFIX" "FLOORS" ${ARGN})
  if(NOT ARG_ROOT)
    set(ARG_ROOT ${CMAKE_SOURCE_DIR})
  endif()
  kelvo_read_floors(${ARG_FLOORS})
  kelvo_read_floor_targets(${ARG_ROOT} "${ARG_PREFIX}")
  set(through THROUGH ${floor_free_targets})
  if(ARG_PREFIX)
    set(through)
  endif()
  set(refusals ${floor_refusals})
  foreach(target IN LISTS floor_targets)
    set(floor "${floor_of_${target}}")
    if(floor STREQUAL "")
      continue()
    endif()
    kelvo_floor_allowed(${floor} ${test_of_${target}} allowed)
    kelvo_linked_targets(${target} linked ${through})
    foreach(item IN LISTS linked)
      set(other "${floor_of_${item}}")
      if(NOT other STREQUAL "" AND NOT other IN_LIST allowed)
        list(APPEND refusals "${target} (floor ${floor}) links ${item} (floor ${other})")
      endif()
    endforeach()
  endforeach()
  if(refusals)
    list(REMOVE_DUPLICATES refusals)
    list(JOIN refusals "\n  " text)
    message(FATAL_ERROR "Links against the floors:\n  ${text}")
  endif()
endfunction()

# The arguments of a floor call, written back for a deferred call or a script.
function(kelvo_floor_arguments out)
  cmake_parse_arguments(ARG "" "ROOT;PREFIX;INCLUDE_PREFIX" "FLOORS" ${ARGN})
  list(JOIN ARG_FLOORS "|" floors)
  set(${out}_SCRIPT -DROOT=${ARG_ROOT} -DINCLUDE_PREFIX=${ARG_INCLUDE_PREFIX} -DFLOORS=${floors}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KelvoCheckFloorIncludes.cmake PARENT_SCOPE)
  list(JOIN ARG_FLOORS "\" \"" quoted)
  set(${out}_LINKS "ROOT \"${ARG_ROOT}\" PREFIX \"${ARG_PREFIX}\" FLOORS \"${quoted}\"" PARENT_SCOPE)
endfunction()

# kelvo_check_floors(TEST <name> ROOT <folder> FLOORS <floor>...
#                    [PREFIX <library prefix> INCLUDE_PREFIX <include prefix>])
# The whole rule: the links are checked once the project has added all its
# targets and links, the includes now, and again by the test <name>; each
# refusal fails the configure (or the test) naming the offending edge.
function(kelvo_check_floors)
  cmake_parse_arguments(ARG "" "TEST;ROOT;PREFIX;INCLUDE_PREFIX" "FLOORS" ${ARGN})
  kelvo_floor_arguments(call ${ARGN})
  # A deferred call reads variables only when it runs, in the top folder's
  # scope: the floors are written into it now.
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL
      kelvo_check_floor_links ${call_LINKS})")
  execute_process(COMMAND ${CMAKE_COMMAND} ${call_SCRIPT}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${output}")
  endif()
  kelvo_add_floor_include_test(NAME ${ARG_TEST} ${ARGN})
endfunction()

# kelvo_add_floor_include_test(NAME <test> ROOT <folder> FLOORS <floor>...
#                              [INCLUDE_PREFIX <include prefix>])
# The include check alone, as a test.
function(kelvo_add_floor_include_test)
  cmake_parse_arguments(ARG "" "NAME;TEST" "" ${ARGN})
  kelvo_floor_arguments(call ${ARG_UNPARSED_ARGUMENTS})
  add_test(NAME ${ARG_NAME} COMMAND ${CMAKE_COMMAND} ${call_SCRIPT})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS unit)
endfunction()
