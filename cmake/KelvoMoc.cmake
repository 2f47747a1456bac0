# AUTOMOC gives every target a scan step and a compiled unit of its own, even
# when there is nothing to moc, and most tests have nothing. A target keeps it
# only when one of its sources, or the header beside one (the headers AUTOMOC
# itself looks at), declares a meta-object or includes moc output. A target
# trimmed wrongly fails to link, so a mistake here cannot pass unseen.
set(KELVO_MOC_PATTERN
    "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#include [\"<][^\">]*(\\.moc|moc_[^\">]*)[\">]")

include(KelvoTargets)

function(kelvo_needs_moc target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
    cmake_path(REMOVE_EXTENSION path LAST_ONLY OUTPUT_VARIABLE stem)
    foreach(candidate IN ITEMS ${path} ${stem}.h ${stem}_p.h ${stem}.hpp)
      if(EXISTS ${candidate})
        file(STRINGS ${candidate} hits REGEX "${KELVO_MOC_PATTERN}" LIMIT_COUNT 1)
        if(hits)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Run once every folder has added its targets.
function(kelvo_trim_automoc)
  kelvo_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    kelvo_needs_moc(${target} needed)
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()
