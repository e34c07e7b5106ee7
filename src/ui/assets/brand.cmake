# The brand pictures: the SVG sources go into the resources as they are; the PNG forms (for the PDF
# credit line and other raster users) are rendered from them at build time by brand_png.
set(_brand_names ombrevale-lockup ombrevale-lockup-reversed ombrevale-lockup-white ombrevale-mark ombrevale-mark-reversed)
set(_brand_svgs)
set(_brand_pngs)
set(_brand_png_entries "")
foreach(_name IN LISTS _brand_names)
  list(APPEND _brand_svgs ${CMAKE_CURRENT_LIST_DIR}/brand/${_name}.svg)
  list(APPEND _brand_pngs ${CMAKE_CURRENT_BINARY_DIR}/assets/brand/${_name}.png)
  string(APPEND _brand_png_entries "        <file>assets/brand/${_name}.png</file>\n")
endforeach()

add_executable(brand_png ${CMAKE_CURRENT_LIST_DIR}/brand_png.cpp)
target_link_libraries(brand_png PRIVATE Qt6::Gui Qt6::Svg)
kestrune_set_defaults(brand_png)

add_custom_command(
  OUTPUT ${_brand_pngs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/assets/brand
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:brand_png>
          ${CMAKE_CURRENT_BINARY_DIR}/assets/brand ${_brand_svgs}
  DEPENDS brand_png ${_brand_svgs}
  COMMENT "Rendering the brand pictures"
  VERBATIM)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/brand_png.qrc
  "<RCC>\n    <qresource prefix=\"/\">\n${_brand_png_entries}    </qresource>\n</RCC>\n")
qt_add_resources(_brand_png_sources ${CMAKE_CURRENT_BINARY_DIR}/brand_png.qrc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/brand_png.qrc PROPERTIES OBJECT_DEPENDS "${_brand_pngs}")
target_sources(ui PRIVATE ${_brand_png_sources} ${CMAKE_CURRENT_LIST_DIR}/brand.qrc)
