#pragma once

// One running copy per settings file. The lock is one the operating system holds for this
// process and drops when the process ends, however it ends: a lock file left behind by a crash, a
// power cut, another machine or another user means nothing, and is taken by the next start.

#include <cstdint>
#include <filesystem>

class BloqueoUnico {
public:
    enum class Estado {
        tomado,     // this copy holds the lock until it ends
        otra_copia, // a running copy holds it
        imposible,  // no lock could be taken there (a folder in its place, no permission, a full
                    // disk, a file system without locks): nothing stops a second copy
    };

    // Creates the lock file at `ruta` if there is none, and locks it without waiting.
    explicit BloqueoUnico(const std::filesystem::path& ruta);
    ~BloqueoUnico();
    BloqueoUnico(const BloqueoUnico&) = delete;
    BloqueoUnico& operator=(const BloqueoUnico&) = delete;

    Estado estado() const { return estado_; }

private:
    std::intptr_t nativo_ = -1;
    Estado estado_ = Estado::imposible;
};
