#include "platform/ventana_nativa.h"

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
