#include "platform/ventana_nativa.h"

#include <cstdio>

// What only Windows has native code for, where the window system is another: Qt alone does what
// can be done. The corners stay square, raise() keeps the covers on top, Qt's flags keep the
// keyboard off them, and the dialogs are owned by the covers.

void redondear_region_nativa(std::uintptr_t, int, int, int) {}

bool poner_encima_nativa(std::uintptr_t) {
    return false;
}

void no_activar_nativa(std::uintptr_t) {}

bool atender_mensaje_nativo(const char*, void*, std::intptr_t*) {
    return false;
}

void dar_teclado_al_menu(std::uintptr_t) {}

bool dar_teclado_al_dialogo(std::uintptr_t) {
    return true;
}

bool dialogos_con_dueno_oculto() {
    return false;
}

std::u16string carpeta_de_plataforma_faltante() {
    return {};
}

void avisar_sin_qt(const std::u16string& titulo, const std::u16string& texto) {
    std::string linea;
    for (const char16_t c : titulo + u"\n" + texto) {
        linea += c < 0x80 ? static_cast<char>(c) : '?';
    }
    std::fprintf(stderr, "%s\n", linea.c_str());
}
