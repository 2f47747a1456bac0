# Floors: folders stacked in one-way layers. A floor is written
# "name:used,used[:test-used,test-used]": the folder of that name may use its
# own floor, the floors after the first colon and the floors below those
# folders (a floor's own deeper floors only where it lists them); the files
# and targets of its tests/ folders also those after the second (demo data,
# shared fixtures). A used item naming a file ("dir/Errors.h") lets the floor
# include that one file of a floor it may not otherwise use. Folders in no
# floor (testsupport) may be used by any test, and a link through one of them
# counts as a link to what it links; production code links none of them, nor
# any target of a tests/ folder. FREE entries, written like floors, say what
# the files of such a folder may include. NO_WIDGETS floors neither link Qt
# Widgets nor include its headers.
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

# Whether floor "other" is one that allowed (from kelvo_floor_allowed for
# floor "own") lets it use: listed, or below a listed floor other than its own.
function(kelvo_floor_permits own allowed other out)
  set(permitted OFF)
  if(other IN_LIST allowed)
    set(permitted ON)
  else()
    foreach(used IN LISTS allowed)
      string(FIND "${other}/" "${used}/" at)
      if(at EQUAL 0 AND NOT used STREQUAL own)
        set(permitted ON)
      endif()
    endforeach()
  endif()
  set(${out} ${permitted} PARENT_SCOPE)
endfunction()

# The folder a target's code lies in, relative to root: the deepest folder
# that holds all its own sources (a program's engine library may be declared
# in the program's folder), else the folder that declares it.
function(kelvo_target_folder target root out)
  get_target_property(declared ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(common "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      continue()
    endif()
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${declared}")
    file(RELATIVE_PATH relative "${root}" "${source}")
    get_filename_component(folder "${relative}" DIRECTORY)
    if(relative MATCHES "^\\.\\./" OR NOT EXISTS "${source}")
      continue()
    elseif(NOT DEFINED first_seen)
      set(first_seen ON)
      set(common "${folder}")
    endif()
    while(NOT common STREQUAL "" AND NOT "${folder}/" MATCHES "^${common}/")
      get_filename_component(common "${common}" DIRECTORY)
    endwhile()
  endforeach()
  if(NOT DEFINED first_seen)
    file(RELATIVE_PATH common "${root}" "${declared}")
  endif()
  set(${out} "${common}" PARENT_SCOPE)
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
      kelvo_target_folder(${floor_target} ${root} floor_relative)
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

# kelvo_floor_link_refusals(<out> FLOORS <floor>... [ROOT <folder>]
#   [PREFIX <prefix>] [NO_WIDGETS <floor>...] [FREE <entry>...])
# Each link against the floors, as "a (floor x) links b (floor y)". A link is
# followed through targets that are no floor's to the first floor on its
# path, so the link that was written is the one named.
function(kelvo_floor_link_refusals out)
  cmake_parse_arguments(ARG "" "ROOT;PREFIX;INCLUDE_PREFIX" "FLOORS;NO_WIDGETS;FREE" ${ARGN})
  if(NOT ARG_ROOT)
    set(ARG_ROOT ${CMAKE_SOURCE_DIR})
  endif()
  kelvo_read_floors(${ARG_FLOORS})
  kelvo_read_floor_targets(${ARG_ROOT} "${ARG_PREFIX}")
  set(through ${floor_free_targets})
  if(ARG_PREFIX)
    set(through ${floor_all_targets})
    list(REMOVE_ITEM through ${floor_targets})
  endif()
  set(refusals ${floor_refusals})
  foreach(target IN LISTS floor_targets)
    set(floor "${floor_of_${target}}")
    if(floor STREQUAL "")
      continue()
    endif()
    kelvo_floor_allowed(${floor} ${test_of_${target}} allowed)
    kelvo_linked_targets(${target} linked THROUGH ${through})
    foreach(item IN LISTS linked)
      set(other "${floor_of_${item}}")
      if(NOT ARG_PREFIX AND NOT test_of_${target} AND (other STREQUAL "" OR test_of_${item}))
        list(APPEND refusals "${target} (floor ${floor}) links ${item} (test code)")
      elseif(NOT other STREQUAL "")
        kelvo_floor_permits(${floor} "${allowed}" ${other} permitted)
        if(NOT permitted)
          list(APPEND refusals "${target} (floor ${floor}) links ${item} (floor ${other})")
        endif()
      endif()
    endforeach()
    if(floor IN_LIST ARG_NO_WIDGETS AND NOT test_of_${target})
      kelvo_widget_links(${target} "${floor}" widget_refusals)
      list(APPEND refusals ${widget_refusals})
    endif()
  endforeach()
  set(${out} ${refusals} PARENT_SCOPE)
endfunction()

# The links of a target of a floor without widgets that bring Qt Widgets in,
# each named by the link that was written.
function(kelvo_widget_links target floor out)
  set(refusals)
  kelvo_direct_links(${target} direct)
  foreach(item IN LISTS direct)
    if(item STREQUAL "Qt6::Widgets")
      list(APPEND refusals "${target} (floor ${floor}) links Qt6::Widgets")
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(NOT imported)
      kelvo_linked_targets(${item} reached WITH_IMPORTED)
      if("Qt6::Widgets" IN_LIST reached)
        list(APPEND refusals "${target} (floor ${floor}) links ${item}, which uses Qt6::Widgets")
      endif()
    endif()
  endforeach()
  set(${out} ${refusals} PARENT_SCOPE)
endfunction()

# kelvo_check_floor_links(<same arguments as kelvo_floor_link_refusals>)
# Fails the configure at once naming each link against the floors.
function(kelvo_check_floor_links)
  kelvo_floor_link_refusals(refusals ${ARGN})
  kelvo_refuse_floor_links("${refusals}")
endfunction()

function(kelvo_refuse_floor_links refusals)
  if(refusals)
    list(REMOVE_DUPLICATES refusals)
    list(JOIN refusals "\n  " text)
    message(FATAL_ERROR "Links against the floors:\n  ${text}")
  endif()
endfunction()

# Keeps a link check for the end of the configure, when every target and
# link is known. The whole tree's checks run first, and a refusal there ends
# the configure: a program's own floors would only see its echo (a platform
# library linking a program's top floor closes a loop through every floor).
function(kelvo_defer_floor_links)
  get_property(count GLOBAL PROPERTY KELVO_FLOOR_LINK_CHECKS)
  if(NOT count)
    set(count 0)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kelvo_run_floor_link_checks)
  endif()
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY KELVO_FLOOR_LINK_CHECKS ${count})
  set_property(GLOBAL PROPERTY KELVO_FLOOR_LINK_CHECK_${count} ${ARGN})
endfunction()

function(kelvo_run_floor_link_checks)
  get_property(count GLOBAL PROPERTY KELVO_FLOOR_LINK_CHECKS)
  foreach(pass IN ITEMS tree program)
    set(refusals)
    foreach(index RANGE 1 ${count})
      get_property(arguments GLOBAL PROPERTY KELVO_FLOOR_LINK_CHECK_${index})
      cmake_parse_arguments(check "" "PREFIX" "" ${arguments})
      set(kind program)
      if("${check_PREFIX}" STREQUAL "")
        set(kind tree)
      endif()
      if(pass STREQUAL kind)
        kelvo_floor_link_refusals(found ${arguments})
        list(APPEND refusals ${found})
      endif()
    endforeach()
    kelvo_refuse_floor_links("${refusals}")
  endforeach()
endfunction()

# The arguments of a floor check, written for the include script.
function(kelvo_floor_script out)
  cmake_parse_arguments(ARG "" "ROOT;PREFIX;INCLUDE_PREFIX" "FLOORS;NO_WIDGETS;FREE" ${ARGN})
  set(widgets "")
  if(ARG_NO_WIDGETS)
    find_package(Qt6 QUIET COMPONENTS Widgets)
    if(TARGET Qt6::Widgets)
      get_target_property(dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
      list(FILTER dirs INCLUDE REGEX "/QtWidgets$")
      set(widgets "${dirs}")
    endif()
  endif()
  list(JOIN ARG_FLOORS "|" floors)
  list(JOIN ARG_NO_WIDGETS "|" no_widgets)
  list(JOIN ARG_FREE "|" free)
  set(${out} -DROOT=${ARG_ROOT} -DINCLUDE_PREFIX=${ARG_INCLUDE_PREFIX} -DFLOORS=${floors}
      -DNO_WIDGETS=${no_widgets} -DWIDGETS_DIR=${widgets} -DFREE=${free}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KelvoCheckFloorIncludes.cmake PARENT_SCOPE)
endfunction()

# kelvo_check_floors(TEST <name> ROOT <folder> FLOORS <floor>...
#                    [PREFIX <library prefix> INCLUDE_PREFIX <include prefix>]
#                    [NO_WIDGETS <floor>...] [FREE <entry>...])
# The whole rule: the links are checked once the project has added all its
# targets and links, the includes now, and again by the test <name>; each
# refusal fails the configure (or the test) naming the offending edge.
function(kelvo_check_floors)
  cmake_parse_arguments(ARG "" "TEST" "" ${ARGN})
  kelvo_defer_floor_links(${ARG_UNPARSED_ARGUMENTS})
  kelvo_floor_script(script ${ARG_UNPARSED_ARGUMENTS})
  execute_process(COMMAND ${CMAKE_COMMAND} ${script}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${output}")
  endif()
  add_test(NAME ${ARG_TEST} COMMAND ${CMAKE_COMMAND} ${script})
  set_tests_properties(${ARG_TEST} PROPERTIES LABELS unit)
endfunction()

# kelvo_add_floor_include_test(NAME <test> ROOT <folder> FLOORS <floor>...
#                              [INCLUDE_PREFIX <include prefix>] [NO_WIDGETS ...] [FREE ...])
# The include check alone, as a test.
function(kelvo_add_floor_include_test)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  kelvo_floor_script(script ${ARG_UNPARSED_ARGUMENTS})
  add_test(NAME ${ARG_NAME} COMMAND ${CMAKE_COMMAND} ${script})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS unit)
endfunction()
