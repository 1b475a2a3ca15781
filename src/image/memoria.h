// Buffers aligned to 64 bytes, kept from one call to the next: a live resize asks for a slightly
// larger output image at every frame, and fresh pages from the system, which it zeroes, cost a
// good part of the work. A few blocks of up to MAXIMO_GUARDADO bytes are kept, and each request
// takes the smallest that is large enough. A block holds whatever was last written to it: every
// pass writes what it later reads.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace remuestreo {

class Memoria {
public:
    explicit Memoria(size_t bytes);
    ~Memoria();
    Memoria(const Memoria&) = delete;
    Memoria& operator=(const Memoria&) = delete;

    // An image on the block, ancho * 4 bytes a row, which gives the block back when its last copy
    // goes. Null if the memory could not be had.
    QImage imagen(int ancho, int alto, QImage::Format formato);

    // Null if the memory could not be had.
    uint8_t* datos() const;

    // The memory and its size, kept in memoria.cpp's list while no one holds it.
    struct Bloque;

private:
    std::unique_ptr<Bloque> bloque;
};

} // namespace remuestreo
