# Forms: src/<folder>/forms/<Name>.xrc holds a window's layout and captions;
# wxrc turns it into the base class <Name>Base... declared in the generated
# header "forms/<Name>.h" (include it as such). The header loads the form's
# resource on first use, so no start-up code has to register forms.
function(qb_add_forms target)
  set(gen_dir ${CMAKE_BINARY_DIR}/generated/forms)
  file(MAKE_DIRECTORY ${gen_dir})
  set(sources)
  foreach(xrc IN LISTS ARGN)
    get_filename_component(name ${xrc} NAME_WE)
    set(raw_h ${gen_dir}/${name}_xrc_raw.h)
    set(cpp ${gen_dir}/${name}_xrc.cpp)
    set(hdr ${gen_dir}/${name}.h)
    add_custom_command(
      OUTPUT ${cpp} ${hdr}
      COMMAND wxrc -c -e -n InitXmlResource_${name} -o ${cpp} ${xrc}
      COMMAND ${CMAKE_COMMAND} -E rename ${gen_dir}/${name}_xrc.h ${raw_h}
      COMMAND ${CMAKE_COMMAND} -DRAW=${raw_h} -DOUT=${hdr} -DNAME=${name} -P ${CMAKE_SOURCE_DIR}/cmake/QbFormHeader.cmake
      DEPENDS ${xrc} ${CMAKE_SOURCE_DIR}/cmake/QbFormHeader.cmake
      COMMENT "Form ${name}"
      VERBATIM)
    list(APPEND sources ${cpp} ${hdr})
  endforeach()
  target_sources(${target} PRIVATE ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
endfunction()
