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

# quorvel_library(<name> <dir> [DEPS <targets>...])
# One static library per folder, built from every source in <dir>/src.
function(quorvel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_compile_options(${name} PRIVATE ${QUORVEL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  add_dependencies(${name} check_no_wx_gui)
endfunction()

# quorvel_gtest(<name> LABEL <label> LIBS <targets>... [SOURCES <files>...] [TSAN]
#               [ENVIRONMENT <VAR=value>...])
# A GoogleTest executable; without SOURCES it takes every *_test.cpp of the
# current folder. Each test case becomes a CTest test with the label. TSAN
# marks executables whose tests also run in the ThreadSanitizer build, which
# builds only the target tsan_tests. Executables labelled unit are also
# gathered in unit_tests, which the AddressSanitizer build builds alone.
add_custom_target(tsan_tests)
add_custom_target(unit_tests)
function(quorvel_gtest name)
  cmake_parse_arguments(ARG "TSAN" "LABEL;TIMEOUT" "LIBS;SOURCES;ENVIRONMENT" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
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
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${name}."
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
