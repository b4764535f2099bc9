# Writes the desktop entry at install time, for the prefix being installed
# into (which `cmake --install --prefix` may change after configuring), so
# that the entry starts the executable of its own prefix, whether or not that
# prefix's bin folder is on the PATH.
#   cmake -DTEMPLATE=<quorvel.desktop.in> -DBINDIR=<bin> -DDATADIR=<share> -P InstallDesktopEntry.cmake
# (run through install(CODE), with CMAKE_INSTALL_PREFIX and DESTDIR those of
# the installation)
set(exec_path "${CMAKE_INSTALL_PREFIX}/${BINDIR}/quorvel")
# The desktop entry's quoting: a path with a blank or a reserved character
# is written in double quotes, with ", `, $ and \ escaped.
set(QUORVEL_EXEC_PATH "${exec_path}")
if(exec_path MATCHES "[ \t\"'`$\\\\><~|&;*?#()]")
  string(REPLACE "\\" "\\\\" quoted "${exec_path}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  # A string value's own escape: each backslash written twice again.
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(QUORVEL_EXEC "\"${quoted}\"")
else()
  set(QUORVEL_EXEC "${exec_path}")
endif()
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${DATADIR}/applications/quorvel.desktop")
message(STATUS "Installing: ${target}")
configure_file("${TEMPLATE}" "${target}" @ONLY)
