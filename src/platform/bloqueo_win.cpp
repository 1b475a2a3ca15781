#include "platform/bloqueo.h"

// NOMINMAX and WIN32_LEAN_AND_MEAN come from the build.
#include <windows.h>

BloqueoUnico::BloqueoUnico(const std::filesystem::path& ruta) {
    // Shared for everything, so that a sync service or a backup reading the folder is never taken
    // for a running copy: only the byte range lock says that.
    HANDLE archivo = CreateFileW(ruta.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (archivo == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        archivo = CreateFileW(ruta.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (archivo == INVALID_HANDLE_VALUE)
        return;
    nativo_ = reinterpret_cast<std::intptr_t>(archivo);
    // One byte, which may lie past the end of the (empty) file.
    OVERLAPPED desde{};
    if (LockFileEx(archivo, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &desde))
        estado_ = Estado::tomado;
    else if (GetLastError() == ERROR_LOCK_VIOLATION)
        estado_ = Estado::otra_copia;
}

BloqueoUnico::~BloqueoUnico() {
    // Windows drops the lock with the handle, also when the process is killed.
    if (nativo_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(nativo_));
}
