#include "platform/bloqueo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

BloqueoUnico::BloqueoUnico(const std::filesystem::path& ruta) {
    // A lock file of another user may be readable only; flock() needs no more than that.
    int fd = open(ruta.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    nativo_ = fd;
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
