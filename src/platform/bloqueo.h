#pragma once

// One running copy per program folder. The lock is one the operating system holds for this
// process and drops when the process ends, however it ends: a lock file left behind by a crash, a
// power cut, another machine or another user means nothing, and is taken by the next start.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

class BloqueoUnico {
public:
    enum class Estado {
        tomado,     // this copy holds the lock until it ends
        otra_copia, // a running copy holds it
        imposible,  // no lock could be taken there (a folder, a link or a pipe in its place, no
                    // permission, a full disk, a file system without locks)
    };

    // Creates the lock file at `ruta` if there is none, and locks it without waiting. A link at
    // `ruta` is never followed, and anything but a regular file there is no lock.
    explicit BloqueoUnico(const std::filesystem::path& ruta);
    ~BloqueoUnico();
    BloqueoUnico(const BloqueoUnico&) = delete;
    BloqueoUnico& operator=(const BloqueoUnico&) = delete;

    Estado estado() const { return estado_; }

private:
    std::intptr_t nativo_ = -1;
    Estado estado_ = Estado::imposible;
};

// The lock of the first of `lugares` where one can be had, or that a running copy holds; the
// folders of the later places are made if need be. `imposible` only where none of them can be
// locked: nothing then stops a second copy.
class BloqueoEnLugares {
public:
    explicit BloqueoEnLugares(const std::vector<std::filesystem::path>& lugares) {
        for (std::size_t i = 0; i < lugares.size(); ++i) {
            if (i > 0) {
                std::error_code error;
                std::filesystem::create_directories(lugares[i].parent_path(), error);
            }
            bloqueo_.emplace(lugares[i]);
            if (bloqueo_->estado() != BloqueoUnico::Estado::imposible) {
                lugar_ = lugares[i];
                return;
            }
        }
        bloqueo_.reset();
    }

    BloqueoUnico::Estado estado() const {
        return bloqueo_ ? bloqueo_->estado() : BloqueoUnico::Estado::imposible;
    }
    // Where the lock was had or found held; empty for `imposible`.
    const std::filesystem::path& lugar() const { return lugar_; }

private:
    std::optional<BloqueoUnico> bloqueo_;
    std::filesystem::path lugar_;
};
