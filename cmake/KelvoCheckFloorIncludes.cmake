cmake_minimum_required(VERSION 3.25)

# cmake -DROOT=<folder> -DFLOORS=<floor>|<floor>... [-DINCLUDE_PREFIX=<p>]
#       [-DFREE=<entry>|...] [-DNO_WIDGETS=<floor>|... -DWIDGETS_DIR=<dir>] -P <this file>
# Every source of a floor may include the tree's files only of its own floor
# and of the floors it may use; a file in a tests/ folder also of its test
# floors and of folders in no floor (testsupport). Floors are written as in
# KelvoFloors.cmake; a FREE entry, written the same way, says what the files
# of a folder in no floor may include. Without INCLUDE_PREFIX a floor's files
# are all below its folder (not a deeper floor's), and the tree's own
# includes begin with one of its top folders; with it, a floor's files are
# those of its folder alone, and its includes those that begin "<p>/". An
# include written relative to the including file counts as the file it
# reaches. NO_WIDGETS floors include no header of Qt Widgets (WIDGETS_DIR). A
# program's main.cpp is its composition root, on top of every floor, and is
# not checked.
include(${CMAKE_CURRENT_LIST_DIR}/KelvoFloors.cmake)

string(REPLACE "|" ";" floors "${FLOORS}")
string(REPLACE "|" ";" free_entries "${FREE}")
string(REPLACE "|" ";" no_widgets "${NO_WIDGETS}")
kelvo_read_floors(${free_entries})
set(free_names ${floor_names})
kelvo_read_floors(${floors})
foreach(entry IN LISTS free_entries)
  kelvo_parse_floor("${entry}" free)
  set(floor_uses_${free_NAME} ${free_USES})
endforeach()
set(owner_names ${floor_names} ${free_names})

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

# The tree's path an include line of <file> reaches, or "" for a header from
# outside the tree; <delimiter> is '<' or '"', <written> the path as written.
function(kelvo_included_path file line out delimiter written)
  string(REGEX REPLACE "^[^\"<]*([\"<])([^\">]*)[\">].*$" "\\1;\\2" parts "${line}")
  list(GET parts 0 mark)
  list(GET parts 1 path)
  set(reached "")
  get_filename_component(dir "${file}" DIRECTORY)
  if(mark STREQUAL "\"" AND (path MATCHES "^\\.\\.?/" OR EXISTS "${dir}/${path}"))
    get_filename_component(absolute "${dir}/${path}" ABSOLUTE)
    file(RELATIVE_PATH relative "${ROOT}" "${absolute}")
    if(NOT relative MATCHES "^\\.\\./")
      set(reached "${relative}")
    endif()
  elseif(path MATCHES "^${own}")
    string(LENGTH "${strip}" length)
    string(SUBSTRING "${path}" ${length} -1 reached)
  endif()
  set(${out} "${reached}" PARENT_SCOPE)
  set(${delimiter} "${mark}" PARENT_SCOPE)
  set(${written} "${path}" PARENT_SCOPE)
endfunction()

# Appends to refusals what one include of a file of floor <name> breaks.
macro(kelvo_check_include file shown name test line)
  kelvo_included_path("${file}" "${line}" path mark written)
  kelvo_floor_allowed(${name} ${test} allowed)
  if(name IN_LIST no_widgets AND NOT test AND mark STREQUAL "<"
     AND (written MATCHES "^QtWidgets/" OR (WIDGETS_DIR AND EXISTS "${WIDGETS_DIR}/${written}")))
    list(APPEND refusals "${shown} (floor ${name}) includes <${written}> (Qt Widgets)")
  endif()
  if(NOT path STREQUAL "")
    get_filename_component(included_folder "${path}" DIRECTORY)
    kelvo_floor_of("${included_folder}" "${floor_names}" target)
    string(FIND "${path}" "${name}/" at_own)
    if(path IN_LIST allowed OR (name IN_LIST free_names AND at_own EQUAL 0))
    elseif(target STREQUAL "")
      if(NOT test OR name IN_LIST free_names)
        list(APPEND refusals "${shown} includes ${path}, which is in no floor")
      endif()
    else()
      kelvo_floor_permits(${name} "${allowed}" ${target} permitted)
      if(NOT permitted)
        list(APPEND refusals "${shown} (floor ${name}) includes ${path} (floor ${target})")
      endif()
    endif()
  endif()
endmacro()

set(refusals)
set(checked 0)
set(patterns)
foreach(extension IN ITEMS h hh hpp inl ipp tpp c cc cpp cxx)
  list(APPEND patterns "*.${extension}")
endforeach()
foreach(name IN LISTS owner_names)
  list(TRANSFORM patterns PREPEND "${ROOT}/${name}/" OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${globs})
  list(FILTER files EXCLUDE REGEX "/main\\.cpp$")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH shown "${ROOT}" "${file}")
    get_filename_component(folder "${shown}" DIRECTORY)
    kelvo_floor_of("${folder}" "${owner_names}" owner)
    if(NOT owner STREQUAL name OR (INCLUDE_PREFIX AND NOT folder STREQUAL name))
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    set(test OFF)
    if(folder MATCHES "(^|/)tests(/|$)")
      set(test ON)
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
      kelvo_check_include("${file}" "${shown}" ${name} ${test} "${line}")
    endforeach()
  endforeach()
endforeach()

if(refusals)
  list(JOIN refusals "\n  " text)
  message(FATAL_ERROR "Includes against the floors:\n  ${text}")
endif()
message(STATUS "Floor includes: ${checked} files keep to their floors")
