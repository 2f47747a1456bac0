# The project's targets and the links between them, read once every folder
# has added its targets (the floor checks, precompiled headers, moc trimming).
include_guard(GLOBAL)

# Every target of a folder and of the folders below it.
function(kelvo_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    kelvo_targets_below(${subdir} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets a target links itself, privately or in its interface. A link
# written through an alias or inside a generator expression counts as one to
# the target it names: a condition that is false today may hold tomorrow.
function(kelvo_direct_links target out)
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  set(links)
  foreach(item IN LISTS direct interface)
    kelvo_link_item_targets("${item}" named)
    list(APPEND links ${named})
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# The targets one link item names: itself, or the values inside its generator
# expressions ("$<LINK_ONLY:a>", "$<$<BOOL:x>:a>"), aliases resolved.
function(kelvo_link_item_targets item out)
  set(words "${item}")
  if(item MATCHES "\\$<")
    string(REGEX REPLACE "\\$<|>|," ";" words "${item}")
  endif()
  set(named)
  foreach(word IN LISTS words)
    # A generator expression's own word ("LINK_ONLY:", "BOOL:", a leading ":").
    string(REGEX REPLACE "^[A-Z_]*:([^:])" "\\1" word "${word}")
    if(TARGET "${word}")
      get_target_property(aliased "${word}" ALIASED_TARGET)
      if(aliased)
        set(word ${aliased})
      endif()
      list(APPEND named ${word})
    endif()
  endforeach()
  set(${out} ${named} PARENT_SCOPE)
endfunction()

# The targets a target links, directly or through other targets of the
# project; imported targets are not followed, and are listed too when
# WITH_IMPORTED is given. Given THROUGH, only the targets it lists are
# followed: the others are listed, and what they link is not.
function(kelvo_linked_targets target out)
  cmake_parse_arguments(ARG "WITH_IMPORTED" "" "THROUGH" ${ARGN})
  set(limited OFF)
  if(DEFINED ARG_THROUGH OR "THROUGH" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    set(limited ON)
  endif()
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
      if(NOT limited OR item IN_LIST ARG_THROUGH)
        list(APPEND pending ${item})
      endif()
    endforeach()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()
