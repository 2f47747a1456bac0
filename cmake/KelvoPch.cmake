# Precompiled headers: one per kind of target (core, widgets, test, GUI test),
# each built once by a small library of its own and reused by every target of
# that kind. A target's kind follows from what it links, directly or not, so
# a new library or test needs nothing here.
#
# GCC only: clang refuses a precompiled header when a target's definitions
# differ from the ones it was built with, and the fuzz build uses clang.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(kelvo_pch_default ON)
else()
  set(kelvo_pch_default OFF)
endif()
option(KELVO_PCH "Reuse one precompiled header per kind of target" ${kelvo_pch_default})

set(KELVO_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)
include(KelvoTargets)

# The kind of a target: core, widgets, test, testgui, or nothing for targets
# that do not use Qt (plain C++ plug-ins and drivers).
function(kelvo_pch_kind target out)
  kelvo_linked_targets(${target} links WITH_IMPORTED)
  set(kind "")
  if("Qt6::Core" IN_LIST links OR "Qt6::Widgets" IN_LIST links)
    set(kind core)
    if("Qt6::Widgets" IN_LIST links)
      set(kind widgets)
    endif()
    if("GTest::gtest" IN_LIST links OR "GTest::gmock" IN_LIST links)
      if(kind STREQUAL "widgets")
        set(kind testgui)
      else()
        set(kind test)
      endif()
    endif()
  endif()
  set(${out} "${kind}" PARENT_SCOPE)
endfunction()

function(kelvo_add_pch_target kind header)
  set(target kelvo_pch_${kind})
  set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
  # Written only when its text changes: a newer file at each configure
  # would build the header and relink every library of its kind again.
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own unit.\n" @ONLY)
  add_library(${target} STATIC ${source})
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_precompile_headers(${target} PRIVATE ${KELVO_PCH_DIR}/${header})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# Run once every folder has added its targets (deferred to the end of the
# top folder), so each target's links are known.
function(kelvo_apply_pch)
  if(NOT KELVO_PCH)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Core Widgets)
  kelvo_add_pch_target(core KelvoPchCore.h Qt6::Core)
  kelvo_add_pch_target(widgets KelvoPchWidgets.h Qt6::Widgets)
  kelvo_add_pch_target(test KelvoPchTest.h Qt6::Core GTest::gtest GTest::gmock)
  kelvo_add_pch_target(testgui KelvoPchTestGui.h Qt6::Widgets GTest::gtest GTest::gmock)

  kelvo_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "^kelvo_pch_")
      continue()
    endif()
    # Plug-in files are built with hidden symbols; a header built without
    # that would not fit them.
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(visibility)
      continue()
    endif()
    kelvo_pch_kind(${target} kind)
    if(kind)
      target_precompile_headers(${target} REUSE_FROM kelvo_pch_${kind})
    endif()
  endforeach()
endfunction()
