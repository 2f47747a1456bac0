# Floors: libraries stacked in one-way layers, each in the folder of its
# name. A floor is written "name:used,used" and may use only the floors it
# lists; its library is <prefix>_<name>, with "/" in the name as "_".

# Splits "name:used,used" into <out>_NAME and <out>_USES.
function(kelvo_parse_floor entry out)
  string(FIND "${entry}" ":" colon)
  if(colon EQUAL -1)
    message(FATAL_ERROR "Floor \"${entry}\" lacks the colon before its used floors")
  endif()
  string(SUBSTRING "${entry}" 0 ${colon} name)
  math(EXPR rest "${colon} + 1")
  string(SUBSTRING "${entry}" ${rest} -1 uses)
  string(REPLACE "," ";" uses "${uses}")
  set(${out}_NAME "${name}" PARENT_SCOPE)
  set(${out}_USES "${uses}" PARENT_SCOPE)
endfunction()

function(kelvo_floor_library prefix name out)
  string(REPLACE "/" "_" flat "${name}")
  set(${out} "${prefix}_${flat}" PARENT_SCOPE)
endfunction()

# The targets a target links itself, privately or in its interface.
function(kelvo_direct_links target out)
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  set(links)
  foreach(item IN LISTS direct interface)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(TARGET "${item}")
      list(APPEND links ${item})
    endif()
  endforeach()
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# The targets a target links, directly or through other targets of the
# project; imported targets are not followed, and are listed too when
# WITH_IMPORTED is given.
function(kelvo_linked_targets target out)
  cmake_parse_arguments(ARG "WITH_IMPORTED" "" "" ${ARGN})
  set(pending ${target})
  set(reached)
  while(pending)
    list(POP_FRONT pending current)
    kelvo_direct_links(${current} direct)
    foreach(item IN LISTS direct)
      if(item IN_LIST reached)
        continue()
      endif()
      get_target_property(imported ${item} IMPORTED)
      if(imported)
        if(ARG_WITH_IMPORTED)
          list(APPEND reached ${item})
        endif()
        continue()
      endif()
      list(APPEND reached ${item})
      list(APPEND pending ${item})
    endforeach()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# kelvo_check_floor_links(PREFIX <prefix> FLOORS <floor>...)
# Fails the configure when the library of a floor reaches the library of a
# floor it does not list.
function(kelvo_check_floor_links)
  cmake_parse_arguments(ARG "" "PREFIX" "FLOORS" ${ARGN})
  set(libraries)
  foreach(entry IN LISTS ARG_FLOORS)
    kelvo_parse_floor("${entry}" floor)
    kelvo_floor_library(${ARG_PREFIX} ${floor_NAME} library)
    list(APPEND libraries ${library})
    set(floor_of_${library} ${floor_NAME})
  endforeach()
  set(refusals)
  foreach(entry IN LISTS ARG_FLOORS)
    kelvo_parse_floor("${entry}" floor)
    kelvo_floor_library(${ARG_PREFIX} ${floor_NAME} library)
    if(NOT TARGET ${library})
      list(APPEND refusals "floor ${floor_NAME} has no library ${library}")
      continue()
    endif()
    kelvo_linked_targets(${library} linked)
    foreach(other IN LISTS linked)
      if(other IN_LIST libraries AND NOT other STREQUAL library
         AND NOT floor_of_${other} IN_LIST floor_USES)
        list(APPEND refusals "floor ${floor_NAME} links floor ${floor_of_${other}}")
      endif()
    endforeach()
  endforeach()
  if(refusals)
    list(JOIN refusals "\n  " text)
    message(FATAL_ERROR "Floors used against their order:\n  ${text}")
  endif()
endfunction()

# kelvo_check_floor_links_at_end(PREFIX <prefix> FLOORS <floor>...)
# The same check, run once the whole project has added its targets and
# links. The floors are written into the deferred call now: a deferred
# call reads variables only when it runs, in the top folder's scope.
function(kelvo_check_floor_links_at_end)
  cmake_parse_arguments(ARG "" "PREFIX" "FLOORS" ${ARGN})
  list(JOIN ARG_FLOORS "\" \"" quoted)
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL
      kelvo_check_floor_links PREFIX ${ARG_PREFIX} FLOORS \"${quoted}\")")
endfunction()

# kelvo_add_floor_include_test(NAME <test> ROOT <folder> INCLUDE_PREFIX <p>
#                              FLOORS <floor>...)
# A test that reads the includes of every floor's own files (its folder,
# without sub-folders) and fails on an include of a floor it does not list.
function(kelvo_add_floor_include_test)
  cmake_parse_arguments(ARG "" "NAME;ROOT;INCLUDE_PREFIX" "FLOORS" ${ARGN})
  list(JOIN ARG_FLOORS "|" floors)
  add_test(NAME ${ARG_NAME}
           COMMAND ${CMAKE_COMMAND} -DROOT=${ARG_ROOT} -DINCLUDE_PREFIX=${ARG_INCLUDE_PREFIX}
                   -DFLOORS=${floors} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KelvoCheckFloorIncludes.cmake)
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS unit)
endfunction()
