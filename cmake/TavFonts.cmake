# tav_bitmap_fonts(<target> <folder> <stem|face|size>...)
# Rasterises each TrueType face at its pixel size into <folder>/<stem>.abc and
# <stem>.tga with the font tool (build time only: the engine reads bitmap
# fonts, never FreeType), and makes <target>, built with ALL, for them.
function(tav_bitmap_fonts target folder)
  set(outputs)
  foreach(font IN LISTS ARGN)
    string(REPLACE "|" ";" parts "${font}")
    list(GET parts 0 stem)
    list(GET parts 1 face)
    list(GET parts 2 size)
    add_custom_command(
      OUTPUT ${folder}/${stem}.abc ${folder}/${stem}.tga
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND font_tool ${face} ${size} ${folder}/${stem}
      DEPENDS font_tool
      COMMENT "Rasterising the bitmap font ${stem}")
    list(APPEND outputs ${folder}/${stem}.abc ${folder}/${stem}.tga)
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
