# The folders' dependency rules, held by the build rather than by review.
#
# Each library states what it may use (quorvel_library's MAY_USE); whatever a
# library it may use may use is allowed as well, so a rule names only the
# folder's direct neighbours. Once every target is defined,
# quorvel_check_dependencies() fails the configuration when
#   - a library's full link closure (its links, their links, and so on)
#     reaches a target or package outside its rule;
#   - a file of a library includes a header of a library outside its rule,
#     or the private (src/) header of another library;
#   - any other target (tests, tools) reaches a library's private header
#     without linking <library>_internals.
# The include part also runs on every build (target check_includes), so an
# include added without configuring again is caught all the same.

set(QUORVEL_INCLUDE_RULES ${CMAKE_BINARY_DIR}/QuorvelIncludeRules.cmake)
add_custom_target(check_includes ALL
  COMMAND ${CMAKE_COMMAND} -DRULES=${QUORVEL_INCLUDE_RULES}
          -P ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake
  COMMENT "Checking that every library includes only what it may use"
  VERBATIM)

# quorvel_register_library(<name> [PUBLIC_HEADERS <dirs>...]
#                          [PRIVATE_HEADERS <dirs>...] [MAY_USE <targets>...])
# Public header folders are taken as they are, private ones with their
# sub-folders.
function(quorvel_register_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_HEADERS;PRIVATE_HEADERS;MAY_USE" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QUORVEL_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY QUORVEL_${name}_PUBLIC_HEADERS ${ARG_PUBLIC_HEADERS})
  set_property(GLOBAL PROPERTY QUORVEL_${name}_PRIVATE_HEADERS ${ARG_PRIVATE_HEADERS})
  set_property(GLOBAL PROPERTY QUORVEL_${name}_MAY_USE ${ARG_MAY_USE})
endfunction()

# What <name> may use: its MAY_USE and, for each library there, what that
# library may use.
function(_quorvel_allowed out name)
  get_property(known GLOBAL PROPERTY QUORVEL_${name}_ALLOWED SET)
  if(known)
    get_property(allowed GLOBAL PROPERTY QUORVEL_${name}_ALLOWED)
    set(${out} ${allowed} PARENT_SCOPE)
    return()
  endif()
  get_property(visiting GLOBAL PROPERTY QUORVEL_${name}_VISITING)
  if(visiting)
    message(FATAL_ERROR "Dependency rules: the MAY_USE lists form a cycle through ${name}")
  endif()
  set_property(GLOBAL PROPERTY QUORVEL_${name}_VISITING TRUE)
  get_property(libraries GLOBAL PROPERTY QUORVEL_LIBRARIES)
  get_property(may_use GLOBAL PROPERTY QUORVEL_${name}_MAY_USE)
  set(allowed ${may_use})
  foreach(dep IN LISTS may_use)
    if(dep MATCHES "::" AND NOT TARGET ${dep})
      message(FATAL_ERROR "Dependency rules: ${name} may use ${dep}, which is no target (a typing error?)")
    endif()
    if(dep IN_LIST libraries)
      _quorvel_allowed(sub ${dep})
      list(APPEND allowed ${sub})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY QUORVEL_${name}_ALLOWED ${allowed})
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# A link item as written, without the generator expressions CMake wraps
# around it ($<LINK_ONLY:x> for a static library's private links), or empty
# for CMake's directory markers.
function(_quorvel_link_item out item)
  while(item MATCHES "^\\$<")
    if(item MATCHES "^\\$<[A-Za-z_]+:(.*)>$")
      set(item "${CMAKE_MATCH_1}")
    elseif(item MATCHES "^\\$<\\$<[^>]*>:(.*)>$")
      set(item "${CMAKE_MATCH_1}")
    else()
      break()
    endif()
  endwhile()
  if(item MATCHES "^::@")
    set(item "")
  endif()
  set(${out} "${item}" PARENT_SCOPE)
endfunction()

# Everything <name> links, directly or through the targets it links, and for
# each item the chain that brings it in ("core -> settingsdb -> trace").
# Imported targets are packages: what they link in turn is their own affair.
function(_quorvel_link_closure out_items out_chains name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${name} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(direct ${name} LINK_LIBRARIES)
  endif()
  set(queue "")
  set(queue_chains "")
  foreach(item IN LISTS direct)
    list(APPEND queue "${item}")
    list(APPEND queue_chains "${name}")
  endforeach()
  set(items "")
  set(chains "")
  while(queue)
    list(POP_FRONT queue raw)
    list(POP_FRONT queue_chains chain)
    _quorvel_link_item(item "${raw}")
    if(item STREQUAL "" OR item STREQUAL "${name}" OR item IN_LIST items)
      continue()
    endif()
    set(chain "${chain} -> ${item}")
    list(APPEND items "${item}")
    list(APPEND chains "${chain}")
    if(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        set(item ${aliased})
      endif()
      if(NOT imported)
        get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
        if(next)
          foreach(n IN LISTS next)
            list(APPEND queue "${n}")
            list(APPEND queue_chains "${chain}")
          endforeach()
        endif()
      endif()
    endif()
  endwhile()
  set(${out_items} ${items} PARENT_SCOPE)
  set(${out_chains} ${chains} PARENT_SCOPE)
endfunction()

function(_quorvel_all_targets out dir)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _quorvel_all_targets(sub_targets ${sub})
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Call once, at the end of the top-level CMakeLists.
function(quorvel_check_dependencies)
  get_property(libraries GLOBAL PROPERTY QUORVEL_LIBRARIES)
  set(errors "")
  set(rules "# Written by quorvel_check_dependencies(), read by CheckIncludes.cmake.\n")
  string(APPEND rules "set(QV_SOURCE_DIR [==[${CMAKE_SOURCE_DIR}]==])\n")
  string(APPEND rules "set(QV_LIBRARIES [==[${libraries}]==])\n")

  foreach(lib IN LISTS libraries)
    _quorvel_allowed(allowed ${lib})
    _quorvel_link_closure(items chains ${lib})
    foreach(item chain IN ZIP_LISTS items chains)
      if(NOT item IN_LIST allowed)
        string(APPEND errors "  ${lib} links ${item} (${chain}), which it may not use\n")
      endif()
    endforeach()
    get_property(public GLOBAL PROPERTY QUORVEL_${lib}_PUBLIC_HEADERS)
    get_property(private GLOBAL PROPERTY QUORVEL_${lib}_PRIVATE_HEADERS)
    string(APPEND rules "set(QV_${lib}_PUBLIC_HEADERS [==[${public}]==])\n")
    string(APPEND rules "set(QV_${lib}_PRIVATE_HEADERS [==[${private}]==])\n")
    string(APPEND rules "set(QV_${lib}_ALLOWED [==[${allowed}]==])\n")
  endforeach()
  if(errors)
    message(FATAL_ERROR "Dependency rules broken (see MAY_USE in the library's CMakeLists):\n${errors}")
  endif()

  # Every other target that compiles sources: what it links decides which
  # private headers it may reach.
  _quorvel_all_targets(targets ${CMAKE_SOURCE_DIR})
  set(others "")
  foreach(target IN LISTS targets)
    if(target IN_LIST libraries)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(files "")
    foreach(src IN LISTS sources)
      if(src MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(src "${src}" ABSOLUTE BASE_DIR "${source_dir}")
      list(APPEND files "${src}")
    endforeach()
    _quorvel_link_closure(items chains ${target})
    list(APPEND others ${target})
    string(APPEND rules "set(QV_${target}_SOURCES [==[${files}]==])\n")
    string(APPEND rules "set(QV_${target}_LINKS [==[${items}]==])\n")
  endforeach()
  string(APPEND rules "set(QV_TARGETS [==[${others}]==])\n")

  file(WRITE ${QUORVEL_INCLUDE_RULES}.new "${rules}")
  file(COPY_FILE ${QUORVEL_INCLUDE_RULES}.new ${QUORVEL_INCLUDE_RULES} ONLY_IF_DIFFERENT)
  file(REMOVE ${QUORVEL_INCLUDE_RULES}.new)
  set(RULES ${QUORVEL_INCLUDE_RULES})
  include(${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake)
endfunction()
