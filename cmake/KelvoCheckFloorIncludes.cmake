cmake_minimum_required(VERSION 3.25)

# cmake -DROOT=<folder> -DINCLUDE_PREFIX=<p> -DFLOORS=<floor>|<floor>... -P <this file>
# Every header and source of a floor (its folder, without sub-folders) may
# include "<p>/<floor>/..." only of its own floor and of the floors it lists;
# floors are written as for kelvo_check_floor_links. A program's main.cpp is
# its composition root, on top of every floor, and is not checked.
include(${CMAKE_CURRENT_LIST_DIR}/KelvoFloors.cmake)

string(REPLACE "|" ";" floors "${FLOORS}")
set(names)
foreach(entry IN LISTS floors)
  kelvo_parse_floor("${entry}" floor)
  list(APPEND names ${floor_NAME})
  set(uses_${floor_NAME} ${floor_USES})
endforeach()

# The floor of an included path: the longest floor name it begins with.
function(floor_of path out)
  set(best "")
  foreach(name IN LISTS names)
    string(LENGTH "${name}" length)
    string(LENGTH "${best}" bestLength)
    string(FIND "${path}" "${name}/" at)
    if(at EQUAL 0 AND length GREATER bestLength)
      set(best "${name}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(refusals)
set(checked 0)
foreach(name IN LISTS names)
  file(GLOB files LIST_DIRECTORIES false "${ROOT}/${name}/*.h" "${ROOT}/${name}/*.cpp")
  list(FILTER files EXCLUDE REGEX "/main\\.cpp$")
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${INCLUDE_PREFIX}/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"<]*[\"<]${INCLUDE_PREFIX}/([^\">]*)[\">].*$" "\\1" path "${line}")
      floor_of("${path}" target)
      file(RELATIVE_PATH shown "${ROOT}" "${file}")
      if(target STREQUAL "")
        list(APPEND refusals "${shown} includes ${path}, which is in no floor")
      elseif(NOT target STREQUAL name AND NOT target IN_LIST uses_${name})
        list(APPEND refusals "${shown} (floor ${name}) includes ${path} (floor ${target})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(refusals)
  list(JOIN refusals "\n  " text)
  message(FATAL_ERROR "Includes against the floors' order:\n  ${text}")
endif()
message(STATUS "Floor includes: ${checked} files keep to their floors")
