# Helpers shared by the folders' CMakeLists.

# The warnings every target of our own code is built with. Some only mean
# something in C++; the C sources (the fault shim) get the rest.
set(QUORVEL_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast> $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
# CI builds with QUORVEL_WERROR=ON so that a new warning fails the build. It
# rides on QUORVEL_WARNINGS, which only our own targets use: third-party
# code is never built with it, and its headers come in as system includes.
option(QUORVEL_WERROR "Treat warnings in the project's own code as errors" OFF)
if(QUORVEL_WERROR)
  list(APPEND QUORVEL_WARNINGS -Werror)
endif()

# quorvel_library(<name> [UNITY] MAY_USE <targets>... [DEPS <targets>...] [PARTS <object libraries>...])
# One static library per folder, built from every source in src/ except those
# a part (an object library of this folder) compiles. MAY_USE is the rule of
# the folder: the libraries and packages it may depend on; whatever those
# libraries may use is allowed too. DEPS are what it links publicly. Headers
# in include/ are public, headers in src/ private: a test that reaches them
# links <name>_internals, which says so. quorvel_check_dependencies() holds
# every library to its rule once all targets are defined. UNITY compiles the
# files QUORVEL_UNITY_LIBS to a unit, for a library of many small files that
# mostly read the same headers (the transfer engine's 60 took a fifth of
# their time so): names a file keeps to itself must then differ from the
# other files' of the library.
set(QUORVEL_UNITY_LIBS 8 CACHE STRING "Files of a UNITY library compiled together in one unit (0 or 1: each alone)")
function(quorvel_library name)
  cmake_parse_arguments(ARG "UNITY" "" "MAY_USE;DEPS;PARTS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  foreach(part IN LISTS ARG_PARTS)
    get_target_property(part_dir ${part} SOURCE_DIR)
    get_target_property(part_sources ${part} SOURCES)
    foreach(src IN LISTS part_sources)
      get_filename_component(src ${src} ABSOLUTE BASE_DIR ${part_dir})
      list(REMOVE_ITEM sources ${src})
    endforeach()
  endforeach()
  add_library(${name} STATIC ${sources})
  if(ARG_UNITY AND QUORVEL_UNITY_LIBS GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUORVEL_UNITY_LIBS})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_compile_options(${name} PRIVATE ${QUORVEL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  # An object library's objects go only to the targets that link it directly.
  target_link_libraries(${name} PRIVATE ${ARG_PARTS})
  add_dependencies(${name} check_no_wx_gui check_includes)

  add_library(${name}_internals INTERFACE)
  target_include_directories(${name}_internals INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}_internals INTERFACE ${name})

  quorvel_register_library(${name}
    PUBLIC_HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE_HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/src
    MAY_USE ${ARG_MAY_USE} ${ARG_PARTS})
endfunction()

# quorvel_header_library(<name> DIR <dir> MAY_USE <targets>...)
# Headers only, for code that needs a few declarations of a library without
# linking the library itself.
function(quorvel_header_library name)
  cmake_parse_arguments(ARG "" "DIR" "MAY_USE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR})
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${dir})
  target_link_libraries(${name} INTERFACE ${ARG_MAY_USE})
  quorvel_register_library(${name} PUBLIC_HEADERS ${dir} MAY_USE ${ARG_MAY_USE})
endfunction()

# quorvel_gtest(<name> LABEL <label> LIBS <targets>... [SOURCES <files>...] [TSAN]
#               [ENVIRONMENT <VAR=value>...])
# A GoogleTest executable; without SOURCES it takes every *_test.cpp of the
# current folder. Each test case becomes a CTest test with the label. TSAN
# marks executables whose tests also run in the ThreadSanitizer build, which
# builds only the target tsan_tests. Executables labelled unit are also
# gathered in unit_tests, which the AddressSanitizer build builds alone.
#
# The other executables are gathered in plain_tests: CI's plain build
# builds that target and runs every label but unit, since the unit tests
# run, with more checks, in the AddressSanitizer build. `cmake --build
# build` still builds everything, and `ctest` without a label runs it all.
set(QUORVEL_TEST_SHARDS 4 CACHE STRING "GoogleTest shards per test executable in the sanitizer builds")
# A test file is mostly the same headers and the same GoogleTest templates as
# its neighbours: compiled eight to a unit they took well under half the time
# (AddressSanitizer build of the unit tests on four cores: 225 s, then 105 s).
# Names a test file keeps to itself therefore stay apart from its
# neighbours' (shared helpers live in the tests' support headers). 0 or 1
# compiles each file on its own.
set(QUORVEL_UNITY_TESTS 8 CACHE STRING "Test files compiled together in one unit (0 or 1: each alone)")
function(quorvel_unity_test target)
  if(QUORVEL_UNITY_TESTS GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${QUORVEL_UNITY_TESTS})
    # A test file included into a unit counts as a header to GCC, which then
    # warns of every test whose fixture lives in the file's anonymous
    # namespace: true of a header, meaningless here.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    # Support files (servers, fixtures) are compiled into several test
    # programs beside windows' headers and their macros: each stays alone.
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "_test\\.cpp$")
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
endfunction()
add_custom_target(tsan_tests)
add_custom_target(unit_tests)
add_custom_target(plain_tests)
function(quorvel_gtest name)
  cmake_parse_arguments(ARG "TSAN" "LABEL;TIMEOUT" "LIBS;SOURCES;ENVIRONMENT" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  quorvel_unity_test(${name})
  target_compile_options(${name} PRIVATE ${QUORVEL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quorvel_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QUORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUORVEL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    QUORVEL_BUILD_RESOURCES="${QUORVEL_BUILD_RESOURCES}")
  add_dependencies(${name} seed_database stage_resources)
  if(ARG_TSAN)
    add_dependencies(tsan_tests ${name})
  endif()
  if(ARG_LABEL STREQUAL "unit")
    add_dependencies(unit_tests ${name})
  else()
    add_dependencies(plain_tests ${name})
  endif()
  if(QUORVEL_SANITIZE STREQUAL "")
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${name}."
      PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENVIRONMENT}")
  elseif((QUORVEL_SANITIZE STREQUAL "thread" AND ARG_TSAN)
         OR (QUORVEL_SANITIZE STREQUAL "address" AND ARG_LABEL STREQUAL "unit"))
    # A sanitized process takes about a second to start, which one process
    # per test case paid a thousand times over. The sanitizer builds run each
    # executable in a few GoogleTest shards instead: every case still runs,
    # the shards keep the cores busy, and a failure names the shard, whose
    # output lists the failing cases. Each sanitizer build registers only
    # what it builds: the unit executables, or those marked TSAN.
    math(EXPR last_shard "${QUORVEL_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last_shard})
      set(environment GTEST_TOTAL_SHARDS=${QUORVEL_TEST_SHARDS} GTEST_SHARD_INDEX=${shard}
          ${ARG_ENVIRONMENT})
      add_test(NAME ${name}.shard${shard} COMMAND ${name})
      set_tests_properties(${name}.shard${shard} PROPERTIES
        LABELS ${ARG_LABEL} TIMEOUT 1800 ENVIRONMENT "${environment}")
    endforeach()
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/DependencyRules.cmake)

# quorvel_depend_on_executables(<target> <dir>)
# Makes <target> depend on every executable defined in <dir> and below it.
function(quorvel_depend_on_executables target dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(candidate IN LISTS targets)
    get_target_property(type ${candidate} TYPE)
    if(type STREQUAL "EXECUTABLE")
      add_dependencies(${target} ${candidate})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    quorvel_depend_on_executables(${target} ${subdir})
  endforeach()
endfunction()
