#include "platform/ventana_nativa.h"

// A window system the program has no native code for: the keyboard is left to the window
// system, and the rest is in ventana_nativa_sin_win32.cpp.

std::uintptr_t ventana_con_teclado() {
    return 0;
}

void devolver_teclado(std::uintptr_t) {}

const char* comando_instalar_imagenes() {
    // Such a build is most likely a Linux one without the X11 headers.
    return "sudo apt-get install --reinstall libqt6gui6";
}

void elegir_plataforma_qt() {}

bool tapas_fuera_del_gestor() {
    return false;
}

bool tapa_tapada(std::uintptr_t) {
    return false;
}

void poner_debajo_de(std::uintptr_t, std::uintptr_t) {}
