# The title picture title.PIX: 320 x 200 x 256, drawn at build time with the linked fonts
# and written by the program's own PCX toolkit.
add_executable(qv8_gen_title ${CMAKE_CURRENT_SOURCE_DIR}/gen_title.cpp)
target_link_libraries(qv8_gen_title PRIVATE qv8_machine)
add_custom_command(
  OUTPUT "${QV8_DATA_STAGE}/title.PIX"
  COMMAND qv8_gen_title "${QV8_DATA_STAGE}/title.PIX"
  DEPENDS qv8_gen_title
  COMMENT "Drawing the title picture"
  VERBATIM)
list(APPEND QV8_DATA_FILES "${QV8_DATA_STAGE}/title.PIX")
