# Targets of the suite. Sources are found by folder so that a new unit only
# needs its files; see the folder rules in README.md ("Layout").

# wx libraries: the headless core may use wxBase only (config, file names);
# windows and dialogs use the GUI libraries.
function(qb_wx_target name)
  set(wxWidgets_USE_UNICODE ON)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(${name} INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${name} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

qb_wx_target(qb_wxbase base xml)
qb_wx_target(qb_wxgui xrc html aui adv xml core base)

set(QB_CORE_FOLDERS util app logbook flight formats instruments converter platform)

# Files matching `pattern` below src/<folder>/ for each folder (recursive),
# leaving out those whose path below src/ matches `exclude` (empty: none).
function(qb_glob_folders out pattern exclude)
  set(result)
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/${pattern})
    foreach(f IN LISTS files)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${f})
      if(exclude STREQUAL "" OR NOT rel MATCHES "${exclude}")
        list(APPEND result ${f})
      endif()
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The headless .cpp files (not in gui/, main/ or forms/), the GUI units
# (gui/) and the forms (forms/*.xrc) of the given folders. The window-system
# unit (platform/desktop/) asks the X server and GDK: a library of its own
# (qbdesktop) that both programs' windows link, never in the headless core.
function(qb_collect_sources out)
  qb_glob_folders(result "*.cpp" "/(gui|main|forms)/|^platform/desktop/" ${ARGN})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A family folder keeps its windows in gui/ and forms/ of its own
# (src/instruments/M000/gui/), so both are looked for at any depth.
function(qb_collect_gui_sources out)
  qb_glob_folders(result "*.cpp" "" ${ARGN})
  list(FILTER result INCLUDE REGEX "/src/.*/gui/")
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(qb_collect_forms out)
  qb_glob_folders(result "*.xrc" "" ${ARGN})
  list(FILTER result INCLUDE REGEX "/src/.*/forms/")
  set(${out} ${result} PARENT_SCOPE)
endfunction()

macro(qb_add_core_library)
  qb_collect_sources(QB_CORE_SOURCES ${QB_CORE_FOLDERS})
  add_library(qbcore STATIC ${QB_CORE_SOURCES})
  target_include_directories(qbcore PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_compile_definitions(qbcore PUBLIC
    QB_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    QB_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    QB_VERSION_PATCH=${PROJECT_VERSION_PATCH})
  target_link_libraries(qbcore PUBLIC
    qb_wxbase SQLite::SQLite3 ZLIB::ZLIB pugixml::pugixml Eigen3::Eigen
    PkgConfig::GEOGRAPHICLIB PkgConfig::PORTAUDIO)

  # The contest tool shares no source with the other programs.
  qb_collect_sources(QB_CONTEST_SOURCES contest)
  if(QB_CONTEST_SOURCES)
    add_library(hmcore STATIC ${QB_CONTEST_SOURCES})
    target_include_directories(hmcore PUBLIC ${CMAKE_SOURCE_DIR}/src/contest)
    target_link_libraries(hmcore PUBLIC qb_wxbase)
  endif()
endmacro()

include(${CMAKE_SOURCE_DIR}/cmake/QbForms.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/QbPch.cmake)

macro(qb_add_gui_library)
  # The one unit both programs' windows share: the frame, the window
  # manager's states, the round trip, the pixels and the work area of a
  # top-level window on X (Xlib and GDK, no wx). The contest tool reaches
  # it as "platform/desktop/..." and nothing else of src/.
  file(GLOB QB_DESKTOP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/desktop/*.cpp)
  pkg_check_modules(QBDESKTOP QUIET gdk-3.0 x11)
  if(QB_DESKTOP_SOURCES AND QBDESKTOP_FOUND)
    add_library(qbdesktop STATIC ${QB_DESKTOP_SOURCES})
    # Its users see this folder alone below src/ (a link in the build tree):
    # the contest tool can name no other header of the suite.
    set(desktop_root ${CMAKE_BINARY_DIR}/desktop_include)
    file(MAKE_DIRECTORY ${desktop_root}/platform)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/platform/desktop ${desktop_root}/platform/desktop SYMBOLIC)
    target_include_directories(qbdesktop PUBLIC ${desktop_root})
    target_include_directories(qbdesktop SYSTEM PUBLIC ${QBDESKTOP_INCLUDE_DIRS})
    target_compile_options(qbdesktop PUBLIC ${QBDESKTOP_CFLAGS_OTHER})
    target_link_libraries(qbdesktop PUBLIC ${QBDESKTOP_LINK_LIBRARIES})
  endif()
  qb_collect_gui_sources(QB_GUI_SOURCES ${QB_CORE_FOLDERS})
  qb_collect_forms(QB_FORMS ${QB_CORE_FOLDERS})
  if(QB_GUI_SOURCES)
    add_library(qbgui STATIC ${QB_GUI_SOURCES})
    target_link_libraries(qbgui PUBLIC qbcore qb_wxgui PkgConfig::CAIRO PkgConfig::GTKPRINT)
    if(TARGET qbdesktop)
      target_link_libraries(qbgui PUBLIC qbdesktop)
    endif()
    qb_add_forms(qbgui ${QB_FORMS})
    qb_use_wx_pch(qbgui)
    # The one unit that calls GTK itself (tab close buttons, hidden menu
    # items) and asks the X server where the keyboard is gets GTK's and
    # Xlib's headers; the programs link their libraries.
    set(native ${CMAKE_SOURCE_DIR}/src/util/gui/UNativeWin.cpp)
    pkg_check_modules(GTK3 QUIET gtk+-3.0 x11)
    if(EXISTS ${native} AND GTK3_FOUND)
      set_source_files_properties(${native} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
        INCLUDE_DIRECTORIES "${GTK3_INCLUDE_DIRS}" COMPILE_OPTIONS "${GTK3_CFLAGS_OTHER}")
      target_link_libraries(qbgui PUBLIC ${GTK3_LINK_LIBRARIES})
    endif()
  endif()
  qb_collect_gui_sources(QB_CONTEST_GUI_SOURCES contest)
  qb_collect_forms(QB_CONTEST_FORMS contest)
  if(QB_CONTEST_GUI_SOURCES)
    add_library(hmgui STATIC ${QB_CONTEST_GUI_SOURCES})
    target_link_libraries(hmgui PUBLIC hmcore qb_wxgui)
    if(TARGET qbdesktop)
      target_link_libraries(hmgui PUBLIC qbdesktop)
    endif()
    qb_add_forms(hmgui ${QB_CONTEST_FORMS})
    qb_use_wx_pch(hmgui)
    # Window places call GTK and Xlib themselves (a window put back where
    # it was asked for once the window manager has placed it, its frame
    # read from the server).
    set(places ${CMAKE_SOURCE_DIR}/src/contest/gui/windowplaces.cpp)
    pkg_check_modules(HMGTK3 QUIET gtk+-3.0 x11)
    if(EXISTS ${places} AND HMGTK3_FOUND)
      set_source_files_properties(${places} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
        INCLUDE_DIRECTORIES "${HMGTK3_INCLUDE_DIRS}" COMPILE_OPTIONS "${HMGTK3_CFLAGS_OTHER}" COMPILE_DEFINITIONS HM_WITH_GTK3=1)
      target_link_libraries(hmgui PUBLIC ${HMGTK3_LINK_LIBRARIES})
    endif()
  endif()
endmacro()

# A program appears when its entry point exists: src/<folder>/main/<name>.cpp.
function(qb_program name folder)
  set(main ${CMAKE_SOURCE_DIR}/src/${folder}/main/${name}.cpp)
  if(EXISTS ${main})
    file(GLOB extra CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/main/*.cpp)
    add_executable(${name} ${extra})
    target_link_libraries(${name} PRIVATE ${ARGN})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QB_PROGRAM_DIR})
    qb_use_wx_pch(${name})
  endif()
endfunction()

macro(qb_add_programs)
  qb_program(quillbar app qbgui qbcore)
  qb_program(qbdbconv converter qbgui qbcore)
  qb_program(hollowmap contest hmgui hmcore)
  # Quillbar starts the contest tool under the name it derives from its
  # language module ("QBWOlcEN.dll" -> QBWOlcEN): links beside the program.
  if(TARGET hollowmap)
    foreach(alias QBWOlcEN QBWOlcGE)
      add_custom_command(TARGET hollowmap POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E create_symlink hollowmap ${QB_PROGRAM_DIR}/${alias} VERBATIM)
    endforeach()
    # Its English texts: the German texts of its code and forms are the keys.
    find_program(QB_MSGFMT msgfmt REQUIRED)
    set(hm_texts ${QB_PROGRAM_DIR}/locale/en/LC_MESSAGES/hollowmap.mo)
    add_custom_command(OUTPUT ${hm_texts}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QB_PROGRAM_DIR}/locale/en/LC_MESSAGES
      COMMAND ${QB_MSGFMT} --check-format -o ${hm_texts} ${CMAKE_SOURCE_DIR}/src/contest/locale/en.po
      DEPENDS ${CMAKE_SOURCE_DIR}/src/contest/locale/en.po
      VERBATIM)
    add_custom_target(hollowmap_texts ALL DEPENDS ${hm_texts})
    add_dependencies(hollowmap hollowmap_texts)
  endif()
endmacro()

# data/seed/ becomes <root>/Data, data/help/<LL>/ the help book
# QBWRes<LL>.htb (a zip of the book's pages), everything else in data/ goes
# beside the programs.
macro(qb_add_data_files)
  file(GLOB_RECURSE QB_DATA_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/data ${CMAKE_SOURCE_DIR}/data/*)
  set(QB_DATA_OUTPUTS)
  file(GLOB QB_HELP_BOOKS RELATIVE ${CMAKE_SOURCE_DIR}/data/help ${CMAKE_SOURCE_DIR}/data/help/*)
  foreach(lang IN LISTS QB_HELP_BOOKS)
    set(book_dir ${CMAKE_SOURCE_DIR}/data/help/${lang})
    file(GLOB book_files CONFIGURE_DEPENDS RELATIVE ${book_dir} ${book_dir}/*)
    list(TRANSFORM book_files PREPEND ${book_dir}/ OUTPUT_VARIABLE book_paths)
    set(book ${QB_PROGRAM_DIR}/QBWRes${lang}.htb)
    add_custom_command(OUTPUT ${book}
      COMMAND ${CMAKE_COMMAND} -E tar cf ${book} --format=zip -- ${book_files}
      WORKING_DIRECTORY ${book_dir}
      DEPENDS ${book_paths}
      VERBATIM)
    list(APPEND QB_DATA_OUTPUTS ${book})
  endforeach()
  foreach(rel IN LISTS QB_DATA_FILES)
    if(rel MATCHES "^help/")
      continue()
    elseif(rel MATCHES "^seed/(.*)$")
      set(dest ${QB_DATA_DIR}/${CMAKE_MATCH_1})
    else()
      set(dest ${QB_PROGRAM_DIR}/${rel})
    endif()
    add_custom_command(OUTPUT ${dest}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/${rel} ${dest}
      DEPENDS ${CMAKE_SOURCE_DIR}/data/${rel} VERBATIM)
    list(APPEND QB_DATA_OUTPUTS ${dest})
  endforeach()
  add_custom_target(qb_runtime_data ALL DEPENDS ${QB_DATA_OUTPUTS})

  # The seed log book <root>/Data/Quillbar.qbdb, made by the converter's
  # table creators through the build tool qbseeddb.
  set(seed_tool ${CMAKE_SOURCE_DIR}/src/converter/main/seed/qbseeddb.cpp)
  if(EXISTS ${seed_tool})
    add_executable(qbseeddb ${seed_tool})
    target_link_libraries(qbseeddb PRIVATE qbcore)
    add_custom_command(OUTPUT ${QB_DATA_DIR}/Quillbar.qbdb
      COMMAND qbseeddb ${QB_DATA_DIR}/Quillbar.qbdb
      DEPENDS qbseeddb VERBATIM)
    add_custom_target(qb_seed_logbook ALL DEPENDS ${QB_DATA_DIR}/Quillbar.qbdb)
  endif()
endmacro()
