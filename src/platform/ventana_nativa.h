#pragma once

// The few things the program asks of the platform itself, without Qt. `handle` is the native
// window handle (QWidget::winId(), an HWND on Windows); sizes are in physical pixels.

#include <cstdint>

// Gives the window a rounded-rectangle region: CreateRoundRectRgn(0, 0, w + 1, h + 1, radio,
// radio), then SetWindowRgn(handle, region, TRUE); the window then owns the region. Returns at
// once when w <= 0 or h <= 0, when handle is 0, and everywhere but on Windows. Failures are
// silent.
void redondear_region_nativa(std::uintptr_t handle, int w, int h, int radio);
// Makes the window topmost without moving, sizing or activating it:
// SetWindowPos(handle, HWND_TOPMOST, 0,0,0,0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE).
// Returns true on Windows, where the native call exists, whether or not it succeeded (a failure is
// silent like the rest); false on platforms with no native call, where the caller uses
// QWidget::raise() instead.
bool poner_encima_nativa(std::uintptr_t handle);

// The command that installs Qt's image-format plugins for this platform, shown when they are
// missing at start-up.
const char* comando_instalar_imagenes();

// Chooses Qt's platform before the application starts, unless the user chose one.
void elegir_plataforma_qt();
