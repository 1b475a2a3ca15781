#include "settings/json.h"

#include <cstdint>
#include <cstdlib>

// Whatever the reader accepts, the writer's output must read back to the same document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto valor = Json::leer(bytes);
    if (!valor)
        return 0;
    const QByteArray escrito = valor->escribir();
    const auto otra_vez = Json::leer(escrito);
    if (!otra_vez || !(*otra_vez == *valor) || otra_vez->escribir() != escrito)
        std::abort();
    return 0;
}
