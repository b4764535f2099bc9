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
  # In this process: a child per file made staging the slowest step of a
  # small machine's build.
  file(COPY_FILE "${SRC}/${rel}" "${DST}/${rel}" ONLY_IF_DIFFERENT RESULT rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not stage resource ${rel}: ${rc}")
  endif()
endforeach()
file(TOUCH "${STAMP}")
