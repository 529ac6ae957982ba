#include "src/sound/loaddrv.h"

#include <cstring>

#include "platform/conio/conio.h"
#include "platform/dos/dos.h"

namespace qv {
namespace {

// The largest driver whose size and paragraph count 16 bits still cover.
constexpr long kLargestDriver = 65520;

unsigned wLoadedSeg = 0; // block of the driver in use, 0 when none

} // namespace

int DosReadDrv(int Handle, uint8_t* Buffer, uint16_t wLen, uint16_t* wByteRead) {
    int count = dos::read(Handle, Buffer, wLen);
    *wByteRead = count < 0 ? 0 : uint16_t(count);
    return *wByteRead;
}

uint8_t* LoadDriver(const char* szDrvName) {
    uint8_t* lpDrvPtr = nullptr;
    char szDrvFile[100];
    dos::ffblk stFile;
    int NotDone = 1;

    // A SOUND path too long for szDrvFile is not searched: the current directory is.
    const char* sound = dos::getenv("SOUND");
    if (sound &&
        std::strlen(sound) + std::strlen("\\DRV\\") + std::strlen(szDrvName) < sizeof szDrvFile) {
        std::strcpy(szDrvFile, sound);
        std::strcat(szDrvFile, "\\DRV\\");
        std::strcat(szDrvFile, szDrvName);
        NotDone = dos::findfirst(szDrvFile, &stFile, 0);
    }
    if (NotDone) {
        std::strncpy(szDrvFile, szDrvName, sizeof szDrvFile - 1);
        szDrvFile[sizeof szDrvFile - 1] = '\0';
        NotDone = dos::findfirst(szDrvFile, &stFile, 0);
    }
    if (NotDone) {
        conio::printf("Driver file does not exist.\n");
        return nullptr;
    }

    int Handle = dos::open(szDrvFile, dos::O_RDONLY | dos::O_BINARY);
    if (Handle == -1) {
        conio::printf("Open %s error.\n", szDrvFile);
        return nullptr;
    }
    long length = dos::filelength(Handle);
    uint16_t wDrvSize = uint16_t(length);
    // DOS hands out no empty block: an empty file still gets a paragraph, and its read fails.
    unsigned paragraphs = wDrvSize ? (wDrvSize + 15u) / 16u : 1u;
    unsigned wDrvSeg = 0;
    if (length < 0 || length > kLargestDriver || dos::allocmem(paragraphs, &wDrvSeg) != -1) {
        conio::printf("Memory allocation error.\n");
        dos::close(Handle);
        return nullptr;
    }
    lpDrvPtr = dos::far_pointer(wDrvSeg, 0);
    uint16_t wTemp = 0;
    if (!DosReadDrv(Handle, lpDrvPtr, wDrvSize, &wTemp)) {
        dos::freemem(wDrvSeg);
        lpDrvPtr = nullptr;
    } else {
        UnloadDriver(); // an earlier load nobody gave back
        wLoadedSeg = wDrvSeg;
    }
    dos::close(Handle);
    return lpDrvPtr;
}

void UnloadDriver() {
    if (wLoadedSeg) dos::freemem(wLoadedSeg);
    wLoadedSeg = 0;
}

} // namespace qv
