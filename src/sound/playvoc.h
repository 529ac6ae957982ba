// Transmitting: playing a voice file through the card.
#pragma once

namespace qv {

int playvoc();                          // F4, F5: plays FILE_NAME
int OutputFile(const char* szFilename); // opens the file and plays it
int PlayVoiceInBkgnd();                 // waits for the driver: Enter, Esc, Space act

} // namespace qv
