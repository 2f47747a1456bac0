# Floors: folders stacked in one-way layers. A floor is written
# "name:used,used[:test-used,test-used]": the folder of that name may use its
# own floor, the floors after the first colon and the floors below those
# folders (a floor's own deeper floors only where it lists them); the files
# and targets of its tests/ folders also those after the second (demo data,
# shared fixtures). A used item naming a file ("dir/Errors.h") lets the floor
# include that one file of a floor it may not otherwise use. A tests/ folder
# is below nothing in production. Folders in no floor (testsupport) may be
# used by any test, and a link through one of them counts as a link to what
# it links; production code uses none of them. FREE entries, written like
# floors, say what the files of such a folder may include. NO_WIDGETS floors
# neither link Qt Widgets nor include its headers, nor a header that does.
#
# The floors are applied to the whole tree, where every file belongs to the
# deepest floor folder it lies in whatever target builds it, and a target to
# the floor of the folder that declares it (or of most of its files, for a
# library declared above them); folders in no floor and used by none, such
# as bench and fuzz, are not checked. Given a library PREFIX and an
# INCLUDE_PREFIX, they apply to one program's own folders: a floor is then
# its one library <prefix>_<name> ("/" in the name as "_") and the files of
# its folder alone, and it must also list what its floors reach; without a
# PREFIX only its includes are checked (families of one library; "." names
# the folder itself, as ".:family,family").
#
# What is checked is what the build did: cmake/floors/floor-check reads the
# compiler's includes and CMake's file API after the build (the test
# kelvo_floors_built, which scripts/test runs with the others).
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

# The folders of Qt Widgets' headers, for the NO_WIDGETS floors.
function(kelvo_widgets_dirs out)
  find_package(Qt6 QUIET COMPONENTS Widgets)
  set(dirs "")
  if(TARGET Qt6::Widgets)
    get_target_property(dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
    list(FILTER dirs INCLUDE REGEX "/QtWidgets$")
  endif()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# kelvo_check_floors(TEST <name> ROOT <folder> FLOORS <floor>...
#                    [PREFIX <library prefix>] [INCLUDE_PREFIX <include prefix>]
#                    [NO_WIDGETS <floor>...] [FREE <entry>...])
# Keeps the rule for the check after the build, as <build>/floors/<name>.rules.
function(kelvo_check_floors)
  cmake_parse_arguments(ARG "" "TEST;ROOT;PREFIX;INCLUDE_PREFIX" "FLOORS;NO_WIDGETS;FREE" ${ARGN})
  foreach(entry IN LISTS ARG_FLOORS ARG_FREE)
    kelvo_parse_floor("${entry}" checked)
  endforeach()
  set(text "root ${ARG_ROOT}\nsource ${CMAKE_SOURCE_DIR}\nbuild ${CMAKE_BINARY_DIR}\n")
  foreach(key IN ITEMS PREFIX INCLUDE_PREFIX)
    if(ARG_${key})
      string(TOLOWER ${key} word)
      string(APPEND text "${word} ${ARG_${key}}\n")
    endif()
  endforeach()
  foreach(key IN ITEMS FLOORS NO_WIDGETS FREE)
    string(TOLOWER ${key} word)
    foreach(item IN LISTS ARG_${key})
      string(APPEND text "${word} ${item}\n")
    endforeach()
  endforeach()
  if(ARG_NO_WIDGETS)
    kelvo_widgets_dirs(dirs)
    foreach(dir IN LISTS dirs)
      string(APPEND text "widgets_dir ${dir}\n")
    endforeach()
  endif()
  get_property(started GLOBAL PROPERTY KELVO_FLOOR_CHECK)
  if(NOT started)
    set_property(GLOBAL PROPERTY KELVO_FLOOR_CHECK ON)
    kelvo_start_floor_check()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/floors/${ARG_TEST}.rules "${text}")
endfunction()

# Asks CMake's file API for the codemodel (read from the next generate on, so
# the check regenerates once when its reply is missing) and adds the check;
# the rules of an earlier configure go.
function(kelvo_start_floor_check)
  file(GLOB stale ${CMAKE_BINARY_DIR}/floors/*.rules)
  if(stale)
    file(REMOVE ${stale})
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/.cmake/api/v1/query/client-kelvo/codemodel-v2 "")
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kelvo_write_floor_links)
  add_test(NAME kelvo_floors_built
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/floors/floor-check ${CMAKE_BINARY_DIR})
  # It preprocesses every unit again, directives only: about a minute on two
  # idle cores. Started first, it does not hold up the end; shared with other
  # tests it may take several times that, which the suite's default limit is
  # too tight for.
  set_tests_properties(kelvo_floors_built PROPERTIES LABELS unit COST 1000 PROCESSORS 2
                       TIMEOUT 1800)
endfunction()

# The links each target wrote, and what each imported target it links wraps,
# as "link <target> <item>" and "imported <target> <item>", and the folder
# that declares each target ("target <target> <folder>"): the check names a
# link by what was written. An item is a target (aliases resolved, the words
# of generator expressions read), a path or a linker flag.
function(kelvo_write_floor_links)
  kelvo_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(text "")
  set(imported_seen)
  foreach(target IN LISTS targets)
    get_target_property(folder ${target} SOURCE_DIR)
    string(APPEND text "target ${target} ${folder}\n")
    kelvo_written_links(${target} items)
    foreach(item IN LISTS items)
      string(APPEND text "link ${target} ${item}\n")
    endforeach()
    set(pending ${items})
    while(pending)
      list(POP_FRONT pending item)
      if(NOT TARGET ${item} OR item IN_LIST imported_seen)
        continue()
      endif()
      get_target_property(imported ${item} IMPORTED)
      if(imported)
        list(APPEND imported_seen ${item})
        kelvo_written_links(${item} wrapped)
        foreach(inner IN LISTS wrapped)
          string(APPEND text "imported ${item} ${inner}\n")
        endforeach()
        list(APPEND pending ${wrapped})
      endif()
    endwhile()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/floors/links.txt "${text}")
endfunction()

# The items a target links itself: the targets kelvo_direct_links names, and
# the paths and the names of targets out of sight written beside them.
function(kelvo_written_links target out)
  kelvo_direct_links(${target} items)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  set(properties INTERFACE_LINK_LIBRARIES INTERFACE_LINK_OPTIONS)
  if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND properties LINK_LIBRARIES LINK_OPTIONS)
  endif()
  foreach(property IN LISTS properties)
    get_target_property(written ${target} ${property})
    foreach(item IN LISTS written)
      # A path or a linker flag that links a library (-l<name>, or -Wl,...,
      # LINKER:... or SHELL:... carrying one or a path), the targets a link
      # option names in a generator expression (kelvo_direct_links read the
      # links'), or a target this folder cannot see (an imported target of
      # another folder: the check finds what it wraps on the link lines).
      if(item MATCHES "\\$<")
        if(property MATCHES "OPTIONS$")
          kelvo_link_item_targets("${item}" named)
          list(APPEND items ${named})
        endif()
      elseif(item MATCHES "^/|^-l|^(-Wl,|LINKER:|SHELL:)(.*[ ,:])?(/|-l)")
        list(APPEND items "${item}")
      elseif(property MATCHES "LIBRARIES$" AND item MATCHES "^[A-Za-z0-9_.:+-]+$"
             AND NOT TARGET ${item})
        list(APPEND items ${item})
      endif()
    endforeach()
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()
