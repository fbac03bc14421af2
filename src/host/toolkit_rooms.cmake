# Only framework/gtk/ knows the toolkit: no other source of the host includes a header of GTK,
# GDK, WebKitGTK, GLib or libsoup, or calls their functions (gtk_…, gdk_…, webkit_…, soup_…,
# g_signal_…, g_object_…, the main loop's g_idle_…/g_timeout_…/g_main_…). The rest of the host is
# compiled without the toolkit's include paths, so an include fails there anyway; this names the
# fault and where the code belongs.
#
#   cmake -DROOT=<src/host> [-DSTAMP=<file written when the host is clean>] -P toolkit_rooms.cmake
if(NOT ROOT)
  message(FATAL_ERROR "toolkit_rooms.cmake: give -DROOT=<the host's source folder>")
endif()
set(_include "#[ \t]*include[ \t]*[<\"](gtk|gdk|gdk-pixbuf|webkit2|webkit|JavaScriptCore|jsc|glib|gio|glib-object|gobject|libsoup)[-0-9.]*[/.>\"]")
set(_call "(^|[^A-Za-z0-9_])((gtk|gdk|webkit|jsc|soup)_[a-z0-9_]+|g_(signal|object|main|idle|timeout|source)_[a-z0-9_]+)[ \t]*\\(")
file(GLOB_RECURSE _sources RELATIVE ${ROOT} ${ROOT}/*.cpp ${ROOT}/*.cc ${ROOT}/*.h ${ROOT}/*.hpp)
list(SORT _sources)
set(_faults "")
foreach(_file IN LISTS _sources)
  if(_file MATCHES "^framework/gtk/")
    continue()
  endif()
  file(STRINGS ${ROOT}/${_file} _lines REGEX "${_include}|${_call}")
  foreach(_line IN LISTS _lines)
    string(STRIP "${_line}" _line)
    # A comment that names a toolkit function calls nothing.
    if(_line MATCHES "^(//|/?\\*)")
      continue()
    endif()
    string(APPEND _faults "\n  ${_file}: ${_line}")
  endforeach()
endforeach()
if(_faults)
  message(FATAL_ERROR "GTK and WebKitGTK belong to src/host/framework/gtk/ alone: move this code there, "
    "behind a member of Platform (framework/platform.h) that GtkHost carries out, and call that instead:${_faults}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
