# Proves the layering of the sources (run by CTest as "Layers.*"):
# - src/util and src/platform include nothing from the subsystem folders;
# - headless sources (outside gui/ and main/) include only wx headers of wxBase;
# - the contest tool includes nothing from the rest of the suite.
# Usage: cmake -DSRC=<src folder> -P check_layers.cmake
set(base_headers
  wx/wx wx/defs wx/string wx/arrstr wx/config wx/confbase wx/fileconf wx/filename wx/filefn
  wx/file wx/ffile wx/dir wx/datetime wx/log wx/stdpaths wx/utils wx/regex wx/tokenzr
  wx/dynlib wx/stream wx/wfstream wx/mstream wx/sstream wx/txtstrm wx/intl wx/translation
  wx/init wx/app wx/strconv wx/encconv wx/fontenc wx/buffer wx/hashmap wx/list wx/vector
  wx/process wx/thread wx/timer wx/event wx/cmdline wx/zipstrm wx/zstream wx/textfile
  wx/textbuf wx/uri wx/url wx/xml/xml wx/platinfo wx/stopwatch wx/math wx/crt wx/chartype
  wx/wxcrt wx/unichar wx/variant wx/any wx/object wx/scopedptr wx/sharedptr wx/filesys
  wx/stdstream wx/apptrait wx/evtloop wx/snglinst)

set(errors "")
file(GLOB_RECURSE sources ${SRC}/*.h ${SRC}/*.cpp)
foreach(f IN LISTS sources)
  file(RELATIVE_PATH rel ${SRC} ${f})
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" inc "${line}")
    if(rel MATCHES "^(util|platform)/" AND inc MATCHES "^(app|logbook|flight|formats|instruments|converter|contest)/")
      string(APPEND errors "${rel}: general unit includes subsystem header ${inc}\n")
    endif()
    if(rel MATCHES "^contest/" AND inc MATCHES "^(util|platform|app|logbook|flight|formats|instruments|converter)/")
      string(APPEND errors "${rel}: the contest tool includes ${inc}\n")
    endif()
    if(NOT rel MATCHES "/(gui|main|forms)/" AND inc MATCHES "^wx/")
      string(REGEX REPLACE "\\.h$" "" stem "${inc}")
      list(FIND base_headers "${stem}" found)
      if(found EQUAL -1)
        string(APPEND errors "${rel}: headless unit includes GUI header ${inc}\n")
      endif()
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "Layering broken:\n${errors}")
endif()
message(STATUS "Layers ok")
