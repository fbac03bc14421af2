# The toolkit stays in src/host/framework/gtk/: the build's scan (src/host/toolkit_rooms.cmake)
# passes the host as it is and a host whose toolkit code stays in its room, and refuses, naming
# each line, a start that includes GTK or WebKitGTK or calls them; and the program's own start is
# compiled without the toolkit's include paths, so that an include of GTK there does not compile,
# where the toolkit's room compiles it.
#
#   cmake -DSCAN=<toolkit_rooms.cmake> -DHOST=<src/host> -DCXX=<compiler>
#         -DINCLUDES=<the program's include folders, joined by |>
#         -DTOOLKIT_INCLUDES=<the toolkit room's, joined by |> -P toolkit_rooms_test.cmake
foreach(v SCAN HOST CXX INCLUDES TOOLKIT_INCLUDES)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "toolkit_rooms_test.cmake: -D${v} is missing")
  endif()
endforeach()
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE tmp OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0 OR NOT IS_DIRECTORY "${tmp}")
  message(FATAL_ERROR "no temporary folder")
endif()
set(failures "")

function(scan root expect_ok label)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${SCAN} RESULT_VARIABLE r ERROR_VARIABLE err OUTPUT_QUIET)
  if(expect_ok AND NOT r EQUAL 0)
    set(failures "${failures}\n${label}: refused:\n${err}" PARENT_SCOPE)
  elseif(NOT expect_ok)
    if(r EQUAL 0)
      set(failures "${failures}\n${label}: passed" PARENT_SCOPE)
    else()
      foreach(want IN LISTS ARGN)
        string(FIND "${err}" "${want}" at)
        if(at LESS 0)
          set(failures "${failures}\n${label}: the refusal does not say \"${want}\":\n${err}" PARENT_SCOPE)
        endif()
      endforeach()
    endif()
  endif()
endfunction()

# The host as it stands.
scan(${HOST} TRUE "the host")

# A small host: the toolkit in its room, a start that names it only in a comment and a string.
set(room "#include <gtk/gtk.h>\n#include <webkit2/webkit2.h>\nvoid show() { gtk_widget_show(nullptr); g_signal_connect(nullptr, \"x\", nullptr, nullptr); }\n")
set(clean "#include <cstdio>\n// gtk_main() runs in framework/gtk/\nint main() { std::puts(\"WebKitWebDriver\"); return 0; }\n")
file(WRITE ${tmp}/clean/framework/gtk/window.cpp "${room}")
file(WRITE ${tmp}/clean/main.cpp "${clean}")
scan(${tmp}/clean TRUE "the toolkit in its room")

# Each row: a case, the file and what it holds, and what the refusal names.
file(WRITE ${tmp}/include/framework/gtk/window.cpp "${room}")
file(WRITE ${tmp}/include/main.cpp "#include <gtk/gtk.h>\n${clean}")
scan(${tmp}/include FALSE "GTK included by the start" "GTK and WebKitGTK belong to src/host/framework/gtk/" "main.cpp: #include <gtk/gtk.h>")

file(WRITE ${tmp}/call/main.cpp "${clean}void start(int* c, char*** v) { gtk_init(c, v); }\n")
scan(${tmp}/call FALSE "a GTK call in the start" "main.cpp: void start(int* c, char*** v) { gtk_init(c, v)")

file(WRITE ${tmp}/webkit/framework/web.h "#pragma once\n#include <webkit2/webkit2.h>\n")
file(WRITE ${tmp}/webkit/plugins/opener.cpp "void open(void* w) {\n  webkit_web_view_load_uri(w, \"about:blank\");\n  g_signal_connect(w, \"close\", 0, 0);\n}\n")
scan(${tmp}/webkit FALSE "WebKitGTK outside the room" "framework/web.h: #include <webkit2/webkit2.h>"
  "plugins/opener.cpp: webkit_web_view_load_uri(" "plugins/opener.cpp: g_signal_connect(")

# The compiler: an include of GTK does not compile with the program's include folders, and does
# with the toolkit room's.
file(WRITE ${tmp}/start.cpp "#include <gtk/gtk.h>\nint main() { return gtk_get_major_version() ? 0 : 1; }\n")
function(compiles includes out)
  string(REPLACE "|" ";" includes "${includes}")
  set(flags "")
  foreach(d IN LISTS includes)
    if(d)
      list(APPEND flags "-I${d}")
    endif()
  endforeach()
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only ${flags} ${tmp}/start.cpp RESULT_VARIABLE r ERROR_VARIABLE err OUTPUT_QUIET)
  set(${out} "${r}" PARENT_SCOPE)
  set(${out}_err "${err}" PARENT_SCOPE)
endfunction()
compiles("${INCLUDES}" program)
if(program EQUAL 0)
  set(failures "${failures}\nthe program's start compiles an include of GTK")
elseif(NOT program_err MATCHES "gtk/gtk.h")
  set(failures "${failures}\nthe program's start fails for another reason than GTK's header:\n${program_err}")
endif()
compiles("${TOOLKIT_INCLUDES}" room)
if(NOT room EQUAL 0)
  set(failures "${failures}\nthe toolkit's room does not compile an include of GTK:\n${room_err}")
endif()

file(REMOVE_RECURSE ${tmp})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
