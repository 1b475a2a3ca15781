#include "platform/ventana_nativa.h"

#include <cstdlib>

// Without window regions the shape is left as it is.
void redondear_region_nativa(std::uintptr_t, int, int, int) {}

bool poner_encima_nativa(std::uintptr_t) {
    return false;
}

const char* comando_instalar_imagenes() {
    // On Debian and Ubuntu the plugins come with Qt's GUI library.
    return "sudo apt-get install --reinstall libqt6gui6";
}

void elegir_plataforma_qt() {
#if defined(__linux__)
    // Wayland lets no window place itself or stay on top: X11 (XWayland under a Wayland session)
    // does, so it comes first.
    setenv("QT_QPA_PLATFORM", "xcb;wayland", 0);
#endif
}
