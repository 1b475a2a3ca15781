#include "platform/bloqueo.h"

// NOMINMAX and WIN32_LEAN_AND_MEAN come from the build.
#include <windows.h>

namespace {
// Shared for everything, so that a sync service or a backup reading the folder is never taken for
// a running copy: only the byte range lock says that. FILE_FLAG_OPEN_REPARSE_POINT opens a link
// itself instead of whatever it points to, which is then refused below.
HANDLE abrir(const std::filesystem::path& ruta, DWORD acceso, DWORD disposicion) {
    return CreateFileW(ruta.c_str(), acceso, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposicion, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

bool es_archivo(HANDLE archivo) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(archivo) == FILE_TYPE_DISK && GetFileInformationByHandle(archivo, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}
} // namespace

BloqueoUnico::BloqueoUnico(const std::filesystem::path& ruta) {
    HANDLE archivo = abrir(ruta, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    // A read-only lock file, or one on a write-protected medium, can still be locked.
    if (archivo == INVALID_HANDLE_VALUE &&
        (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_WRITE_PROTECT))
        archivo = abrir(ruta, GENERIC_READ, OPEN_EXISTING);
    if (archivo == INVALID_HANDLE_VALUE)
        return;
    nativo_ = reinterpret_cast<std::intptr_t>(archivo);
    if (!es_archivo(archivo))
        return;
    // One byte, which may lie past the end of the (empty) file; never waits for it.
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
