# Proves the layering of the sources (run by CTest as "Layers.*").
#
# Ranks, lowest first; a unit includes only from its own rank or below:
#   0 util                      general units
#   1 platform/*                the platform stand-ins
#   2 app                       app core: settings, texts, identity
#   3 flight                    flight data model, analysis, IGC
#   4 formats                   waypoint, route, airspace and legacy formats
#   5 instruments (and below)   types, port use, documents, the families
#   6 logbook, converter
#   7 <folder>/gui              each subsystem's windows (util/gui too)
#   8 app/gui, <folder>/main    the shell and the entry points
# Besides the ranks:
# - folders of one rank must not include each other in a circle (checked
#   folder by folder, e.g. logbook -> converter -> logbook);
# - src/util and src/platform (util/gui too) include nothing from the
#   subsystem folders;
# - headless sources (outside gui/ and main/) include only wx headers of wxBase;
# - the contest tool includes nothing from the rest of the suite except the
#   window-system unit (platform/desktop/), and the rest nothing from it;
# - the window-system unit includes no wx header and nothing of the suite
#   but itself (both programs link it).
# Every finding names the file and line. Includes that name no folder of
# src/ ("forms/TfrmMain.h" of the generated forms, the contest tool's
# own "geo.h") are not ranked.
#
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

set(suite_folders util platform app flight formats instruments logbook converter)
set(subsystem_folders app flight formats instruments logbook converter)

if(NOT SRC OR NOT IS_DIRECTORY "${SRC}")
  message(FATAL_ERROR "check_layers: SRC must name the source folder")
endif()

# The folder of a path below src/ ("logbook/gui/QBDbase.h" -> "logbook/gui",
# "platform/db/DbTable.h" -> "platform/db").
function(layer_folder path out)
  get_filename_component(dir "${path}" DIRECTORY)
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# The rank of a path below src/; -1 for a path outside the ranked folders.
function(layer_rank path out)
  set(rank -1)
  if(path MATCHES "^[^/]+/(.*/)?main/")
    set(rank 8)
  elseif(path MATCHES "^app/gui/")
    set(rank 8)
  elseif(path MATCHES "^(util|app|flight|formats|instruments|logbook|converter)/(.*/)?gui/")
    set(rank 7)
  elseif(path MATCHES "^(logbook|converter)/")
    set(rank 6)
  elseif(path MATCHES "^instruments/")
    set(rank 5)
  elseif(path MATCHES "^formats/")
    set(rank 4)
  elseif(path MATCHES "^flight/")
    set(rank 3)
  elseif(path MATCHES "^app/")
    set(rank 2)
  elseif(path MATCHES "^platform/")
    set(rank 1)
  elseif(path MATCHES "^util/")
    set(rank 0)
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# "<file>:<line>" of the first line of `file` (below SRC) that is `text`.
function(line_of file text out)
  file(READ "${SRC}/${file}" content)
  string(FIND "${content}" "${text}" at)
  set(line 0)
  if(at GREATER_EQUAL 0)
    string(SUBSTRING "${content}" 0 ${at} head)
    string(REGEX MATCHALL "\n" breaks "${head}")
    list(LENGTH breaks line)
  endif()
  math(EXPR line "${line} + 1")
  set(${out} "${file}:${line}" PARENT_SCOPE)
endfunction()

set(errors "")
set(nodes "")
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.hpp ${SRC}/*.cpp)
list(SORT sources)
foreach(rel IN LISTS sources)
  file(STRINGS ${SRC}/${rel} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  layer_rank("${rel}" rank)
  layer_folder("${rel}" folder)
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" inc "${line}")
    set(found "")
    if(inc MATCHES "^contest/" AND NOT rel MATCHES "^contest/")
      set(found "includes the contest tool's ${inc}")
    elseif(rel MATCHES "^contest/" AND inc MATCHES "^(util|platform|app|flight|formats|instruments|logbook|converter)/"
           AND NOT inc MATCHES "^platform/desktop/[^/]+$")
      set(found "the contest tool includes ${inc}")
    elseif(rel MATCHES "^platform/desktop/" AND (inc MATCHES "^wx/" OR
           (inc MATCHES "^(util|platform|app|flight|formats|instruments|logbook|converter|contest)/"
            AND NOT inc MATCHES "^platform/desktop/")))
      set(found "the window-system unit includes ${inc}")
    elseif(rel MATCHES "^(util|platform)/" AND inc MATCHES "^(app|flight|formats|instruments|logbook|converter)/")
      set(found "general unit includes subsystem header ${inc}")
    elseif(inc MATCHES "^(util|platform|app|flight|formats|instruments|logbook|converter)/" AND rank GREATER_EQUAL 0)
      layer_rank("${inc}" incRank)
      if(incRank GREATER rank)
        set(found "includes ${inc} of rank ${incRank} from rank ${rank}")
      else()
        layer_folder("${inc}" incFolder)
        if(NOT incFolder STREQUAL folder)
          # One edge per pair of folders, with the first include that makes it.
          string(MAKE_C_IDENTIFIER "${folder}" from)
          string(MAKE_C_IDENTIFIER "${incFolder}" to)
          if(NOT DEFINED edge_${from}__${to})
            set(edge_${from}__${to} "${rel}|${line}")
            list(APPEND out_${from} ${to})
            list(APPEND nodes ${from} ${to})
            set(name_${from} "${folder}")
            set(name_${to} "${incFolder}")
          endif()
        endif()
      endif()
    endif()
    if(NOT found AND NOT rel MATCHES "/(gui|main|forms)/" AND NOT rel MATCHES "^(main|gui)/" AND inc MATCHES "^wx/")
      string(REGEX REPLACE "\\.h$" "" stem "${inc}")
      list(FIND base_headers "${stem}" base)
      if(base EQUAL -1)
        set(found "headless unit includes GUI header ${inc}")
      endif()
    endif()
    if(found)
      line_of("${rel}" "${line}" where)
      string(APPEND errors "${where}: ${found}\n")
    endif()
  endforeach()
endforeach()

# Circles between folders: an edge a -> b lies on one when a is reachable
# from b. Reported once per edge, at the include that makes the edge.
list(REMOVE_DUPLICATES nodes)
foreach(from IN LISTS nodes)
  foreach(to IN LISTS out_${from})
    set(seen "")
    set(queue ${to})
    set(closes FALSE)
    while(queue)
      list(POP_FRONT queue n)
      if(n STREQUAL from)
        set(closes TRUE)
        break()
      endif()
      list(FIND seen ${n} known)
      if(known EQUAL -1)
        list(APPEND seen ${n})
        list(APPEND queue ${out_${n}})
      endif()
    endwhile()
    if(closes)
      string(REPLACE "|" ";" edge "${edge_${from}__${to}}")
      list(GET edge 0 rel)
      list(GET edge 1 line)
      line_of("${rel}" "${line}" where)
      string(APPEND errors "${where}: ${name_${from}} -> ${name_${to}} lies on a cycle of includes (${name_${to}} leads back to ${name_${from}})\n")
    endif()
  endforeach()
endforeach()

if(errors)
  # Printed unwrapped, one finding a line, before the failing exit.
  message(NOTICE "Layering broken:\n${errors}")
  message(FATAL_ERROR "Layering broken")
endif()
message(STATUS "Layers ok")
