# The graphics library's fonts: the 8 x 8 console font and three Hershey stroked fonts,
# read from Debian's console-setup-linux and hershey-fonts-data at build time.
set(QV8_CONSOLE_FONT "/usr/share/consolefonts/Lat15-VGA8.psf.gz" CACHE FILEPATH "8 x 8 PSF console font")
set(QV8_HERSHEY_DIR "/usr/share/hershey-fonts" CACHE PATH "Hershey .jhf fonts")
set(QV8_STROKE_FONTS
  "${QV8_HERSHEY_DIR}/timesr.jhf"   # complex
  "${QV8_HERSHEY_DIR}/gothgbt.jhf"  # gothic
  "${QV8_HERSHEY_DIR}/futural.jhf") # sans-serif
foreach(font IN ITEMS "${QV8_CONSOLE_FONT}" ${QV8_STROKE_FONTS})
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR "Font ${font} is missing: install console-setup-linux and hershey-fonts-data")
  endif()
endforeach()

add_executable(qv8_gen_fonts ${CMAKE_CURRENT_SOURCE_DIR}/gen_fonts.cpp)
target_link_libraries(qv8_gen_fonts PRIVATE ZLIB::ZLIB)
target_include_directories(qv8_gen_fonts PRIVATE ${CMAKE_SOURCE_DIR})
add_custom_command(
  OUTPUT "${QV8_GENERATED_DIR}/fonts.cpp"
  COMMAND qv8_gen_fonts "${QV8_GENERATED_DIR}/fonts.cpp" "${QV8_CONSOLE_FONT}" ${QV8_STROKE_FONTS}
  DEPENDS qv8_gen_fonts "${QV8_CONSOLE_FONT}" ${QV8_STROKE_FONTS}
  COMMENT "Generating the graphics fonts"
  VERBATIM)
list(APPEND QV8_GENERATED_SOURCES "${QV8_GENERATED_DIR}/fonts.cpp")
