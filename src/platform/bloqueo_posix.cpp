#include "platform/bloqueo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

BloqueoUnico::BloqueoUnico(const std::filesystem::path& ruta) {
    // O_NONBLOCK: a FIFO at the lock's place would otherwise hold the start until someone writes
    // to it. O_NOFOLLOW: a dangling link would otherwise make a file wherever it points.
    constexpr int COMUN = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = open(ruta.c_str(), O_RDWR | O_CREAT | COMUN, 0644);
    // A lock file of another user may be readable only, and one on a read-only file system can
    // only be read; flock() needs no more than that.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = open(ruta.c_str(), O_RDONLY | COMUN);
    if (fd < 0)
        return;
    nativo_ = fd;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        estado_ = errno == EWOULDBLOCK ? Estado::otra_copia : Estado::imposible;
        return;
    }
    estado_ = Estado::tomado;
}

BloqueoUnico::~BloqueoUnico() {
    if (nativo_ >= 0)
        close(static_cast<int>(nativo_));
}
