#include "platform/ventana_nativa.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

HWND como_hwnd(std::uintptr_t handle) {
    return reinterpret_cast<HWND>(handle);
}

} // namespace

void redondear_region_nativa(std::uintptr_t handle, int w, int h, int radio) {
    if (handle == 0 || w <= 0 || h <= 0) {
        return;
    }
    // The right and bottom edges of CreateRoundRectRgn are exclusive, hence the + 1.
    HRGN region = CreateRoundRectRgn(0, 0, w + 1, h + 1, radio, radio);
    // A region the window takes belongs to the system; one it refuses is still ours to free.
    if (region && !SetWindowRgn(como_hwnd(handle), region, TRUE)) {
        DeleteObject(region);
    }
}

bool poner_encima_nativa(std::uintptr_t handle) {
    if (handle != 0) {
        SetWindowPos(como_hwnd(handle), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return true;
}

void no_activar_nativa(std::uintptr_t handle) {
    if (handle == 0) {
        return;
    }
    const LONG_PTR estilo = GetWindowLongPtrW(como_hwnd(handle), GWL_EXSTYLE);
    SetWindowLongPtrW(como_hwnd(handle), GWL_EXSTYLE, estilo | WS_EX_NOACTIVATE);
}

void dar_teclado_al_menu(std::uintptr_t handle) {
    if (handle != 0) {
        SetForegroundWindow(como_hwnd(handle));
    }
}

std::uintptr_t ventana_con_teclado() {
    return reinterpret_cast<std::uintptr_t>(GetForegroundWindow());
}

void devolver_teclado(std::uintptr_t ventana) {
    // A closing menu or dialog leaves the foreground to one of the program's own windows or to
    // none; the program that had the keyboard before is the one the DJ types into.
    if (ventana != 0 && IsWindow(como_hwnd(ventana)) &&
        GetForegroundWindow() != como_hwnd(ventana)) {
        SetForegroundWindow(como_hwnd(ventana));
    }
}

const char* comando_instalar_imagenes() {
    // The zip carries them in imageformats beside the executable; no command brings them back.
    return nullptr;
}

void elegir_plataforma_qt() {}
