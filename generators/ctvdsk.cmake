# The disk voice driver file CTVDSK.DRV: the image the program loads before it records
# or plays (its header names the driver, its version and the functions it offers).
set(QV8_CTVDSK_FILE "${QV8_DATA_STAGE}/CTVDSK.DRV")
add_executable(qv8_gen_ctvdsk ${CMAKE_CURRENT_SOURCE_DIR}/gen_ctvdsk.cpp)
target_include_directories(qv8_gen_ctvdsk PRIVATE ${CMAKE_SOURCE_DIR})
add_custom_command(
  OUTPUT ${QV8_CTVDSK_FILE}
  COMMAND qv8_gen_ctvdsk "${QV8_CTVDSK_FILE}"
  DEPENDS qv8_gen_ctvdsk
  COMMENT "Generating CTVDSK.DRV"
  VERBATIM)
list(APPEND QV8_DATA_FILES ${QV8_CTVDSK_FILE})
