#include "platform/ventana_nativa.h"

// A window system the program has no native code for: Qt alone does what can be done. The
// corners stay square, raise() keeps the covers on top, and the keyboard is left to the window
// system.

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

std::uintptr_t ventana_con_teclado() {
    return 0;
}

void devolver_teclado(std::uintptr_t) {}

bool dialogos_con_dueno_oculto() {
    return false;
}

const char* comando_instalar_imagenes() {
    // Such a build is most likely a Linux one without the X11 headers.
    return "sudo apt-get install --reinstall libqt6gui6";
}

void elegir_plataforma_qt() {}
