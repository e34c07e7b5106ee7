# The PDF fonts come from Debian's fonts-noto-core and are copied into the app's own resources at
# build time, so that every PDF is set in the same faces whatever the user's machine has installed.
set(_pdf_font_dirs /usr/share/fonts/truetype/noto /usr/share/fonts/noto /usr/share/fonts/truetype)
foreach(_face NotoSans-Regular NotoSans-Bold NotoSansDevanagari-Regular)
  find_file(KESTRUNE_FONT_${_face} ${_face}.ttf PATHS ${_pdf_font_dirs} NO_DEFAULT_PATH)
  if(NOT KESTRUNE_FONT_${_face})
    message(FATAL_ERROR "${_face}.ttf not found: install the package fonts-noto-core")
  endif()
  configure_file(${KESTRUNE_FONT_${_face}} ${CMAKE_CURRENT_BINARY_DIR}/assets/fonts/${_face}.ttf COPYONLY)
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/pdf_fonts.qrc.in ${CMAKE_CURRENT_BINARY_DIR}/pdf_fonts.qrc COPYONLY)
# Stored as they are, so that start-up reads them in place instead of inflating a copy of each.
qt_add_resources(_pdf_font_sources ${CMAKE_CURRENT_BINARY_DIR}/pdf_fonts.qrc OPTIONS --no-compress)
target_sources(services PRIVATE ${_pdf_font_sources})
