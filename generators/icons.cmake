# The desktop icons: the title picture's letters scaled into PNGs at the usual hicolor
# sizes, installed under share/icons.
add_executable(qv8_gen_icons ${CMAKE_CURRENT_SOURCE_DIR}/gen_icons.cpp)
target_link_libraries(qv8_gen_icons PRIVATE qv8_machine PNG::PNG)
set(QV8_ICON_STAGE "${CMAKE_BINARY_DIR}/share/icons/hicolor")
set(QV8_ICONS "")
foreach(size 16 32 48 64 128 256)
  list(APPEND QV8_ICONS "${QV8_ICON_STAGE}/${size}x${size}/apps/qv8.png")
endforeach()
add_custom_command(
  OUTPUT ${QV8_ICONS}
  COMMAND qv8_gen_icons "${QV8_DATA_STAGE}/title.PIX" "${QV8_ICON_STAGE}"
  DEPENDS qv8_gen_icons "${QV8_DATA_STAGE}/title.PIX"
  COMMENT "Drawing the desktop icons from the title picture"
  VERBATIM)
list(APPEND QV8_DATA_FILES ${QV8_ICONS})
install(DIRECTORY "${QV8_ICON_STAGE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
