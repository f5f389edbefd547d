# Precompiled wx headers of the GUI targets: the window headers that the
# gui/ units, the forms and the GUI test programs include, parsed once per
# build (target qb_wxpch) and reused by every GUI target. The headless
# libraries and programs (qbcore, hmcore, the headless tests) never take
# them: they stay on wxBase, and an include of a window header there still
# fails to compile.
option(QB_PCH "Precompile the wx headers of the GUI targets" ON)

set(QB_WX_PCH_HEADERS
  <wx/wx.h> <wx/clipbrd.h> <wx/dataobj.h> <wx/dcbuffer.h> <wx/graphics.h> <wx/grid.h>
  <wx/listctrl.h> <wx/mdi.h> <wx/notebook.h> <wx/spinctrl.h> <wx/statline.h>
  <wx/xrc/xmlres.h>)

# Gives a GUI target the precompiled wx headers (nothing with QB_PCH off).
function(qb_use_wx_pch target)
  if(NOT QB_PCH)
    return()
  endif()
  if(NOT TARGET qb_wxpch)
    set(source ${CMAKE_BINARY_DIR}/generated/qb_wxpch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The owner of the precompiled wx headers.\n")
    add_library(qb_wxpch OBJECT ${source})
    target_link_libraries(qb_wxpch PRIVATE qb_wxgui)
    target_precompile_headers(qb_wxpch PRIVATE ${QB_WX_PCH_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM qb_wxpch)
endfunction()
