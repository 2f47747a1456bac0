cmake_minimum_required(VERSION 3.25)

# cmake -DROOT=<folder> -DFLOORS=<floor>|<floor>... [-DINCLUDE_PREFIX=<p>] -P <this file>
# Every header and source of a floor may include the tree's files only of its
# own floor and of the floors it lists; a file in a tests/ folder also of its
# test floors and of folders in no floor (testsupport). Floors are written as
# in KelvoFloors.cmake. Without INCLUDE_PREFIX a floor's files are all below
# its folder (not a deeper floor's), and the tree's own includes begin with
# one of its top folders; with it, a floor's files are those of its folder
# alone, and its includes those that begin "<p>/". A program's main.cpp is its
# composition root, on top of every floor, and is not checked.
include(${CMAKE_CURRENT_LIST_DIR}/KelvoFloors.cmake)

string(REPLACE "|" ";" floors "${FLOORS}")
kelvo_read_floors(${floors})

if(INCLUDE_PREFIX)
  set(own "${INCLUDE_PREFIX}/")
  set(strip "${INCLUDE_PREFIX}/")
else()
  # The tree's top folders: an include that starts with one is the tree's own.
  file(GLOB tops LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
  set(top_pattern "")
  foreach(top IN LISTS tops)
    if(IS_DIRECTORY "${ROOT}/${top}" AND NOT top MATCHES "^(\\.|build)")
      string(APPEND top_pattern "|${top}")
    endif()
  endforeach()
  string(SUBSTRING "${top_pattern}" 1 -1 top_pattern)
  set(own "(${top_pattern})/")
  set(strip "")
endif()

set(refusals)
set(checked 0)
foreach(name IN LISTS floor_names)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${ROOT}/${name}/*.h" "${ROOT}/${name}/*.cpp")
  list(FILTER files EXCLUDE REGEX "/main\\.cpp$")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH shown "${ROOT}" "${file}")
    get_filename_component(folder "${shown}" DIRECTORY)
    kelvo_floor_of("${folder}" "${floor_names}" owner)
    if(NOT owner STREQUAL name OR (INCLUDE_PREFIX AND NOT folder STREQUAL name))
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    set(test OFF)
    if(folder MATCHES "(^|/)tests(/|$)")
      set(test ON)
    endif()
    kelvo_floor_allowed(${name} ${test} allowed)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${own}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"<]*[\"<]${strip}([^\">]*)[\">].*$" "\\1" path "${line}")
      get_filename_component(included_folder "${path}" DIRECTORY)
      kelvo_floor_of("${included_folder}" "${floor_names}" target)
      if(target STREQUAL "")
        if(NOT test)
          list(APPEND refusals "${shown} includes ${path}, which is in no floor")
        endif()
      elseif(NOT target IN_LIST allowed)
        list(APPEND refusals "${shown} (floor ${name}) includes ${path} (floor ${target})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(refusals)
  list(JOIN refusals "\n  " text)
  message(FATAL_ERROR "Includes against the floors:\n  ${text}")
endif()
message(STATUS "Floor includes: ${checked} files keep to their floors")
