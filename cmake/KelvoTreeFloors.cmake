# The floors of the whole tree: each floor is a folder (every target and file
# below it, tests included, but for a deeper floor's), written
# "folder:used,used:test-used,test-used". A floor may use its own folder and
# the floors it lists; the targets and files of its tests/ folders also the
# test floors after the second colon (demo data, shared fixtures). Folders
# in no floor (testsupport) may be used by any test; a link through one of
# them counts as a link to what it links. Folders in no floor and used by no
# floor (bench, fuzz) are not checked.
include(${CMAKE_CURRENT_LIST_DIR}/KelvoFloors.cmake)

# Splits "folder:used:test-used" into <out>_NAME, <out>_USES and <out>_TEST_USES.
function(kelvo_parse_tree_floor entry out)
  string(REPLACE ":" ";" parts "${entry}")
  list(LENGTH parts count)
  if(count LESS 2 OR count GREATER 3)
    message(FATAL_ERROR "Floor \"${entry}\" is not folder:used[:test-used]")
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

# The floor of a path relative to the root: the longest floor folder it lies in.
function(kelvo_tree_floor_of path names out)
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

function(kelvo_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    kelvo_targets_below(${subdir} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# kelvo_check_tree_floor_links(FLOORS <floor>...)
# Fails the configure naming each link from a target of one floor to a
# target of a floor it may not use: "a (floor x) links b (floor y)".
function(kelvo_check_tree_floor_links)
  cmake_parse_arguments(ARG "" "" "FLOORS" ${ARGN})
  set(names)
  foreach(entry IN LISTS ARG_FLOORS)
    kelvo_parse_tree_floor("${entry}" floor)
    list(APPEND names ${floor_NAME})
    set(uses_${floor_NAME} ${floor_USES})
    set(test_uses_${floor_NAME} ${floor_TEST_USES})
  endforeach()
  kelvo_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${dir})
    kelvo_tree_floor_of("${relative}" "${names}" floor)
    set(floor_of_${target} "${floor}")
    set(test_of_${target} OFF)
    if(relative MATCHES "(^|/)tests(/|$)")
      set(test_of_${target} ON)
    endif()
  endforeach()
  set(refusals)
  foreach(target IN LISTS targets)
    set(floor "${floor_of_${target}}")
    if(floor STREQUAL "")
      continue()
    endif()
    set(allowed ${floor} ${uses_${floor}})
    if(test_of_${target})
      list(APPEND allowed ${test_uses_${floor}})
    endif()
    # Through targets in no floor, to the first floor on each path.
    set(pending ${target})
    set(seen)
    while(pending)
      list(POP_FRONT pending current)
      kelvo_direct_links(${current} direct)
      foreach(item IN LISTS direct)
        if(item IN_LIST seen OR NOT DEFINED floor_of_${item})
          continue()
        endif()
        list(APPEND seen ${item})
        set(other "${floor_of_${item}}")
        if(other STREQUAL "")
          list(APPEND pending ${item})
        elseif(NOT other IN_LIST allowed)
          list(APPEND refusals "${target} (floor ${floor}) links ${item} (floor ${other})")
        endif()
      endforeach()
    endwhile()
  endforeach()
  if(refusals)
    list(REMOVE_DUPLICATES refusals)
    list(JOIN refusals "\n  " text)
    message(FATAL_ERROR "Links against the tree's floors:\n  ${text}")
  endif()
endfunction()

# kelvo_check_tree_floor_links_at_end(FLOORS <floor>...)
# The same check, once the whole project has added its targets and links.
function(kelvo_check_tree_floor_links_at_end)
  cmake_parse_arguments(ARG "" "" "FLOORS" ${ARGN})
  list(JOIN ARG_FLOORS "\" \"" quoted)
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL
      kelvo_check_tree_floor_links FLOORS \"${quoted}\")")
endfunction()

# kelvo_check_tree_floor_includes(ROOT <folder> FLOORS <floor>...)
# Fails the configure naming each include against the floors; the same
# check runs as the test kelvo_add_tree_floor_include_test adds.
function(kelvo_check_tree_floor_includes)
  cmake_parse_arguments(ARG "" "ROOT" "FLOORS" ${ARGN})
  list(JOIN ARG_FLOORS "|" floors)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${ARG_ROOT} -DFLOORS=${floors}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KelvoCheckTreeIncludes.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${output}")
  endif()
endfunction()

# kelvo_add_tree_floor_include_test(NAME <test> ROOT <folder> FLOORS <floor>...)
function(kelvo_add_tree_floor_include_test)
  cmake_parse_arguments(ARG "" "NAME;ROOT" "FLOORS" ${ARGN})
  list(JOIN ARG_FLOORS "|" floors)
  add_test(NAME ${ARG_NAME}
           COMMAND ${CMAKE_COMMAND} -DROOT=${ARG_ROOT} -DFLOORS=${floors}
                   -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KelvoCheckTreeIncludes.cmake)
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS unit)
endfunction()
