# Every third-party dependency comes from a Debian package (scripts/setup).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# GLib's Unicode tables, for the composed form of a published form's name.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET GLOBAL glib-2.0)
# The web view's engine, for the platform and the editor page's tests; global
# so that every folder names the same target.
pkg_check_modules(WEBKIT2GTK REQUIRED IMPORTED_TARGET GLOBAL webkit2gtk-4.0)

# wxWidgets through wx-config, one imported target per layer so that a target
# links exactly the wx libraries its folder may use.
find_program(WX_CONFIG wx-config REQUIRED)
function(quorvel_wx_target target)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${ARGN}
                  OUTPUT_VARIABLE cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${ARGN}
                  OUTPUT_VARIABLE libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(cxxflags UNIX_COMMAND "${cxxflags}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  set(includes "")
  set(defines "")
  set(options "")
  foreach(f IN LISTS cxxflags)
    if(f MATCHES "^-I(.*)")
      list(APPEND includes "${CMAKE_MATCH_1}")
    elseif(f MATCHES "^-D(.*)")
      # The base flags switch the GUI off; everything is compiled with one
      # set of definitions so that wx types look the same on both sides.
      if(NOT f STREQUAL "-DwxUSE_GUI=0")
        list(APPEND defines "${CMAKE_MATCH_1}")
      endif()
    else()
      list(APPEND options "${f}")
    endif()
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_COMPILE_DEFINITIONS "${defines}"
    INTERFACE_COMPILE_OPTIONS "${options}"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()
quorvel_wx_target(wx::base base)
# The desktop layer: the GUI libraries and the web view.
quorvel_wx_target(wx::gui std,webview)
