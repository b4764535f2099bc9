# Copies the resource tree into the build's resources folder, file by file and
# only where the copy differs, so that the application and the tests find the
# resources beside the executables as they would after installation.
#   cmake -DSRC=<resources source> -DDST=<build resources> -DSTAMP=<file> -P StageResources.cmake
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(rel IN LISTS files)
  # The build's own inputs are not resources.
  if(rel STREQUAL "CMakeLists.txt" OR rel MATCHES "^(seed|themes-src)/")
    continue()
  endif()
  get_filename_component(dir "${DST}/${rel}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${SRC}/${rel}" "${DST}/${rel}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not stage resource ${rel}")
  endif()
endforeach()
file(TOUCH "${STAMP}")
