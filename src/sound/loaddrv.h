// Loading the disk voice driver CTVDSK.DRV into a DOS memory block.
#pragma once
#include <cstdint>

namespace qv {

// Finds szDrvName in %SOUND%\DRV\ or the current directory and reads it into a block of
// its own: the image's first byte, or null (a line on stdout tells why, but for a failed read).
uint8_t* LoadDriver(const char* szDrvName);

// One DOS read of wLen bytes; the count (0 on an error) goes to *wByteRead and is returned.
int DosReadDrv(int Handle, uint8_t* Buffer, uint16_t wLen, uint16_t* wByteRead);

// Gives the block of the last successful load back to DOS (after ctvd_terminate).
void UnloadDriver();

} // namespace qv
