// Exercises the Win32 layer against real windows; built with MinGW and run under wine.
#include "platform/ventana_nativa.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Both RegisterClassExW in main and the window creation calls use this name, so registration has
// to come before the first window.
const wchar_t CLASE_PRUEBA[] = L"cubretempo_prueba_ventana_nativa";

// Running totals over the whole run; main prints both and derives the exit code from the second.
int comprobaciones = 0;
int fallos = 0;

// Counts one check and prints a line just for a failed one. It does not stop the run, so the code
// after a failed check still executes and has to cope with that. The arguments after `formato`
// must match it as in printf, and they are evaluated even when the check passes.
void comprobar(bool condicion, const char* formato, ...) {
    ++comprobaciones;
    if (condicion) {
        return;
    }
    ++fallos;
    std::va_list args;
    va_start(args, formato);
    std::fputs("FALLO: ", stdout);
    std::vprintf(formato, args);
    std::fputs("\n", stdout);
    va_end(args);
    // Flushed at once so that the line is already out if a later native call brings the process
    // down.
    std::fflush(stdout);
}

// The functions under test take window handles as plain integers, with 0 standing for no window.
std::uintptr_t como_handle(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

// Lets wine's driver deliver activation and focus changes before they are read back.
void procesar_mensajes() {
    // Twenty rounds with a 10 ms sleep give late messages about 200 ms to arrive. An empty queue
    // does not end the wait early, because a focus change may still be on its way.
    for (int i = 0; i < 20; ++i) {
        MSG msg;
        // The null window takes messages for every window of this thread, so the cover and the
        // other window are both served.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

// Creates an ownerless top-level window, hidden unless `estilo` says otherwise. Callers use the
// handle without testing it, which holds because a failure here ends the process.
HWND crear_ventana(DWORD estilo, int x, int y, int w, int h) {
    HWND hwnd = CreateWindowExW(0, CLASE_PRUEBA, L"prueba", estilo, x, y, w, h, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr) {
        std::printf("FALLO: CreateWindowExW, error %lu\n", GetLastError());
        std::exit(1);
    }
    return hwnd;
}

// WS_POPUP without a border makes the window exactly w x h, so region coordinates can be compared
// with the requested size. Showing it without activation leaves the focus where it was.
HWND crear_ventana_emergente(int w, int h) {
    HWND hwnd = crear_ventana(WS_POPUP, 100, 100, w, h);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hwnd;
}

// Region type from GetWindowRgn (ERROR when the window has none); its bounding box goes to `caja`.
int leer_region(HWND hwnd, HRGN destino, RECT* caja) {
    // GetWindowRgn copies into a region that must already exist, which is why callers create an
    // empty one first. The copy belongs to the caller, who deletes it.
    int tipo = GetWindowRgn(hwnd, destino);
    // On ERROR the box is left as it was, so callers zero it beforehand and can still print it.
    if (tipo != ERROR && caja != nullptr) {
        GetRgnBox(destino, caja);
    }
    return tipo;
}

// One pixel in window coordinates, whether the rounded region must contain it, and the text that
// names it in a failure.
struct Punto {
    int x, y;
    bool dentro;
    const char* nombre;
};

// Rounds fresh windows of several sizes, reads the region back from the system and probes it at
// the corners, the edges and just past them.
void probar_region_redondeada() {
    struct Caso {
        int w, h, diametro;
    };
    // The last case has odd sides, where a mistake in halving or in the far edges would show.
    const Caso casos[] = {{150, 40, 14}, {300, 80, 28}, {97, 33, 14}};
    for (const Caso& c : casos) {
        HWND hwnd = crear_ventana_emergente(c.w, c.h);
        redondear_region_nativa(como_handle(hwnd), c.w, c.h, c.diametro);

        HRGN region = CreateRectRgn(0, 0, 0, 0);
        RECT caja{};
        int tipo = leer_region(hwnd, region, &caja);
        // COMPLEXREGION means more than one rectangle. An uncut window shape would be a
        // SIMPLEREGION, so this already shows that corners were taken off.
        comprobar(tipo == COMPLEXREGION, "%dx%d r%d: tipo de region %d, se esperaba COMPLEXREGION",
                  c.w, c.h, c.diametro, tipo);
        // The region covers exactly the w x h pixels of the window, no more.
        comprobar(caja.left == 0 && caja.top == 0 && caja.right == c.w && caja.bottom == c.h,
                  "%dx%d r%d: caja (%ld,%ld)-(%ld,%ld), se esperaba (0,0)-(%d,%d)", c.w, c.h,
                  c.diametro, caja.left, caja.top, caja.right, caja.bottom, c.w, c.h);

        // The corner arcs have radius diametro / 2: (1, 1) lies outside, (diametro / 4, diametro /
        // 4) inside.
        const int m = c.diametro / 4;
        // With diametro 14 the radius is 7 and m is 3. From the arc's centre (7, 7), the point (1,
        // 1) is at squared distance 72, more than 49 and so outside; (3, 3) is at 32 and so
        // inside. The right and bottom limits of a region are exclusive, so x = w and y = h are
        // the first positions outside while w - 1 and h - 1 still belong.
        const Punto puntos[] = {
            {0, 0, false, "esquina superior izquierda"},
            {c.w - 1, 0, false, "esquina superior derecha"},
            {0, c.h - 1, false, "esquina inferior izquierda"},
            {c.w - 1, c.h - 1, false, "esquina inferior derecha"},
            {1, 1, false, "junto a la esquina superior izquierda"},
            {m, m, true, "dentro del arco superior izquierdo"},
            {c.w - 1 - m, c.h - 1 - m, true, "dentro del arco inferior derecho"},
            {c.w / 2, c.h / 2, true, "centro"},
            {0, c.h / 2, true, "borde izquierdo"},
            {c.w - 1, c.h / 2, true, "borde derecho"},
            {c.w, c.h / 2, false, "pasado el borde derecho"},
            {c.w / 2, 0, true, "borde superior"},
            {c.w / 2, c.h - 1, true, "borde inferior"},
            {c.w / 2, c.h, false, "pasado el borde inferior"},
        };
        // With no region to read, `region` is still the empty one and each inner point would
        // repeat the failure counted above.
        if (tipo != ERROR) {
            for (const Punto& p : puntos) {
                bool dentro = PtInRegion(region, p.x, p.y) != FALSE;
                comprobar(dentro == p.dentro, "%dx%d r%d: (%d,%d) %s esta %s", c.w, c.h, c.diametro,
                          p.x, p.y, p.nombre, dentro ? "dentro" : "fuera");
            }
        }
        // This frees the copy; the region the window itself uses is not affected.
        DeleteObject(region);
        DestroyWindow(hwnd);
    }
}

// A width or height that is not positive must have no effect, both on a window without a region
// and on one that is already rounded.
void probar_tamanos_sin_region() {
    struct Caso {
        int w, h;
    };
    // Zero and negative values, on each axis alone and on both together.
    const Caso casos[] = {{0, 40}, {150, 0}, {0, 0}, {-1, 40}, {150, -7}, {-150, -40}};
    // One region object serves the whole loop, since each successful GetWindowRgn overwrites its
    // content.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const Caso& c : casos) {
        HWND nueva = crear_ventana_emergente(150, 40);
        redondear_region_nativa(como_handle(nueva), c.w, c.h, 14);
        int tipo = leer_region(nueva, region, nullptr);
        comprobar(tipo == ERROR, "%dx%d: una ventana sin region recibio una (tipo %d)", c.w, c.h,
                  tipo);
        DestroyWindow(nueva);

        // A window that already has its region keeps it untouched.
        HWND redondeada = crear_ventana_emergente(150, 40);
        redondear_region_nativa(como_handle(redondeada), 150, 40, 14);
        redondear_region_nativa(como_handle(redondeada), c.w, c.h, 14);
        RECT caja{};
        tipo = leer_region(redondeada, region, &caja);
        // Type and box are both needed: a removed region would read as ERROR, and one replaced by
        // another size would show in the right or bottom limit.
        comprobar(tipo == COMPLEXREGION && caja.right == 150 && caja.bottom == 40,
                  "%dx%d: la region previa cambio (tipo %d, caja %ldx%ld)", c.w, c.h, tipo,
                  caja.right, caja.bottom);
        DestroyWindow(redondeada);
    }
    DeleteObject(region);

    // A widget without a native window yet has handle 0: nothing happens, nothing breaks.
    redondear_region_nativa(0, 150, 40, 14);
    poner_encima_nativa(0);
}

// Reads the style back from the window itself, so the checks rest on the system's state and not on
// what poner_encima_nativa returns.
bool es_topmost(HWND hwnd) {
    return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool mismo_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Raising the cover may change its place in the stacking order and nothing else: not the position,
// size, visibility, foreground or active window.
void probar_poner_encima() {
    // Another program's window has the focus; the cover window must not take it.
    HWND otra = crear_ventana(WS_OVERLAPPEDWINDOW, 400, 300, 300, 200);
    ShowWindow(otra, SW_SHOW);
    // Both windows belong to this thread. That is what lets SetActiveWindow act on `otra` and
    // GetActiveWindow report it later.
    SetForegroundWindow(otra);
    SetActiveWindow(otra);
    HWND tapa = crear_ventana(WS_POPUP, 120, 90, 150, 40);
    ShowWindow(tapa, SW_SHOWNOACTIVATE);
    // Activation must have settled here, or a late change could be mistaken for an effect of the
    // call under test.
    procesar_mensajes();

    HWND primer_plano = GetForegroundWindow();
    HWND activa = GetActiveWindow();
    // Checks the starting point: if `otra` were not active now, the later checks that it stayed
    // active would mean nothing.
    comprobar(primer_plano == otra && activa == otra,
              "preparacion: la otra ventana no quedo activa (primer plano %p, activa %p)",
              static_cast<void*>(primer_plano), static_cast<void*>(activa));
    // Likewise, a window that was topmost from the start would make the later style check pass
    // without the call.
    comprobar(!es_topmost(tapa), "preparacion: la ventana ya era topmost");

    RECT antes{};
    GetWindowRect(tapa, &antes);
    comprobar(poner_encima_nativa(como_handle(tapa)), "poner_encima_nativa devolvio false");
    procesar_mensajes();

    comprobar(es_topmost(tapa), "la ventana no tiene WS_EX_TOPMOST");
    RECT despues{};
    GetWindowRect(tapa, &despues);
    comprobar(mismo_rect(antes, despues),
              "la ventana se movio: (%ld,%ld)-(%ld,%ld) a (%ld,%ld)-(%ld,%ld)", antes.left,
              antes.top, antes.right, antes.bottom, despues.left, despues.top, despues.right,
              despues.bottom);
    comprobar(GetForegroundWindow() == otra, "la ventana tomo el primer plano");
    comprobar(GetActiveWindow() == otra, "la ventana quedo activa");
    // Just the window that was passed may become topmost, even though the other one was active.
    comprobar(!es_topmost(otra), "la otra ventana se volvio topmost");

    // Repeating it, as the timer does, changes nothing.
    poner_encima_nativa(como_handle(tapa));
    procesar_mensajes();
    comprobar(es_topmost(tapa) && GetForegroundWindow() == otra,
              "la segunda llamada cambio el estado");

    // A hidden window stays hidden.
    HWND oculta = crear_ventana(WS_POPUP, 10, 10, 150, 40);
    // The window was never shown. It must gain the topmost style, yet the call must not make it
    // visible as a side effect.
    poner_encima_nativa(como_handle(oculta));
    procesar_mensajes();
    comprobar(es_topmost(oculta), "la ventana oculta no tiene WS_EX_TOPMOST");
    comprobar(!IsWindowVisible(oculta), "la ventana oculta se mostro");

    DestroyWindow(oculta);
    DestroyWindow(tapa);
    DestroyWindow(otra);
}

// atender_mensaje_nativo as Qt's filter calls it: only for the covers, only Windows' messages.
void probar_filtro_de_activacion() {
    // Builds each MSG by hand and passes it straight to the filter, so the result does not depend
    // on what the system would send. The steps share the filter's state: a window becomes a cover,
    // a press holds back raising, and destruction ends its time as a cover.
    HWND tapa = crear_ventana(WS_POPUP, 120, 90, 150, 40);
    HWND otra = crear_ventana(WS_POPUP, 320, 90, 150, 40);
    // Besides setting the style, this call is what makes `tapa` a cover for the filter. `otra` is
    // not passed to it and must therefore go unanswered below.
    no_activar_nativa(como_handle(tapa));
    comprobar((GetWindowLongPtrW(tapa, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0,
              "la tapa no tiene WS_EX_NOACTIVATE");

    // Returns whether the filter answered the message, in which case `resultado` holds the reply
    // for Windows. It is preset to -1, so that 0 or MA_NOACTIVATE found there afterwards was
    // written by the filter.
    const auto atendido = [](const char* tipo, HWND hwnd, UINT mensaje, WPARAM w, LPARAM l,
                             std::intptr_t* resultado) {
        MSG msg{};
        msg.hwnd = hwnd;
        msg.message = mensaje;
        msg.wParam = w;
        msg.lParam = l;
        *resultado = -1;
        return atender_mensaje_nativo(tipo, &msg, resultado);
    };
    std::intptr_t r = 0;
    comprobar(atendido("windows_generic_MSG", tapa, WM_MOUSEACTIVATE, 0, 0, &r) &&
                  r == MA_NOACTIVATE,
              "WM_MOUSEACTIVATE en la tapa: no respondio MA_NOACTIVATE (%lld)",
              static_cast<long long>(r));
    // Windows of the same program that are not covers keep their normal activation on a click.
    comprobar(!atendido("windows_generic_MSG", otra, WM_MOUSEACTIVATE, 0, 0, &r),
              "WM_MOUSEACTIVATE en otra ventana del programa: fue atendido");
    // The type string tells what the pointer refers to. Under another name it must not be read as
    // a MSG, even when everything else matches.
    comprobar(!atendido("xcb_generic_event_t", tapa, WM_MOUSEACTIVATE, 0, 0, &r),
              "un mensaje de otro tipo fue atendido");
    // Losing activation is harmless to the focus, so the message must go on to its usual handling.
    comprobar(!atendido("windows_generic_MSG", tapa, WM_ACTIVATE, WA_INACTIVE, 0, &r),
              "la desactivacion de la tapa no siguio su curso");
    comprobar(!atendido("windows_generic_MSG", tapa, WM_SIZE, 0, 0, &r),
              "otro mensaje de la tapa fue atendido");
    // Activated from the program's own window, with no other program to hand it to: answered
    // all the same, so that DefWindowProc does not give the cover the keyboard.
    const WPARAM formas[] = {WA_ACTIVE, WA_CLICKACTIVE};
    // WA_CLICKACTIVE is activation by a mouse click and WA_ACTIVE is activation by other means;
    // both need the same answer, a result of 0.
    for (const WPARAM como : formas) {
        comprobar(atendido("windows_generic_MSG", tapa, WM_ACTIVATE, como,
                           reinterpret_cast<LPARAM>(otra), &r) &&
                      r == 0,
                  "WM_ACTIVATE (%u) en la tapa no fue atendido", static_cast<unsigned>(como));
    }
    comprobar(GetFocus() != tapa, "la tapa recibio el foco del teclado");

    // A left press on the cover: no window is made topmost until the double-click time is over.
    comprobar(!atendido("windows_generic_MSG", tapa, WM_LBUTTONDOWN, MK_LBUTTON, 0, &r),
              "WM_LBUTTONDOWN en la tapa fue atendido");
    // The press was on `tapa`, yet it is `otra` that must not be raised: the pause holds for all
    // windows, since any change in the stacking between two presses could disturb the
    // double-click.
    poner_encima_nativa(como_handle(otra));
    comprobar(!es_topmost(otra), "una ventana se puso encima entre las dos pulsaciones");
    // The 100 ms on top of the system's own double-click time keep the next check clear of the
    // limit.
    Sleep(GetDoubleClickTime() + 100);
    poner_encima_nativa(como_handle(otra));
    comprobar(es_topmost(otra), "pasado el tiempo del doble clic, no se puso encima");

    // A dialog owned by the cover gets the foreground once it shows, not before.
    comprobar(!dar_teclado_al_dialogo(como_handle(tapa)),
              "un dialogo que no existe tomo el teclado");
    // Created directly because crear_ventana passes no owner. For a popup the parent argument sets
    // the owner, and that link is how the dialog is found from the cover's handle.
    HWND dialogo = CreateWindowExW(0, CLASE_PRUEBA, L"dialogo", WS_POPUP | WS_CAPTION, 200, 200,
                                   300, 200, tapa, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Existing is not enough: a dialog that is not yet visible must give false, so a caller can
    // try again later.
    comprobar(!dar_teclado_al_dialogo(como_handle(tapa)), "un dialogo oculto tomo el teclado");
    ShowWindow(dialogo, SW_SHOWNOACTIVATE);
    // Asks for the foreground to go elsewhere first, so that the dialog's gaining it can be
    // credited to the call below.
    SetForegroundWindow(otra);
    procesar_mensajes();
    comprobar(dar_teclado_al_dialogo(como_handle(tapa)) && GetForegroundWindow() == dialogo,
              "el dialogo no tomo el teclado (primer plano %p)",
              static_cast<void*>(GetForegroundWindow()));

    // A cover that is gone is no cover: a new window with its handle is left alone.
    DestroyWindow(dialogo);
    // WM_NCDESTROY is the last message a window receives. Sent by hand while `tapa` still exists,
    // it makes the filter forget the handle and leaves that handle valid, as if a new window had
    // been given it.
    comprobar(!atendido("windows_generic_MSG", tapa, WM_NCDESTROY, 0, 0, &r),
              "WM_NCDESTROY fue atendido");
    comprobar(!atendido("windows_generic_MSG", tapa, WM_MOUSEACTIVATE, 0, 0, &r),
              "una tapa cerrada sigue siendo tapa");
    DestroyWindow(tapa);
    DestroyWindow(otra);
}

} // namespace

// Registers the window class, runs the four groups in turn and reports the totals. A failed
// registration returns at once, as no window could be created.
int main() {
    WNDCLASSEXW clase{};
    clase.cbSize = sizeof(clase);
    // The windows have default behaviour only; the filter is not hooked into their messages and
    // runs just where a test calls it.
    clase.lpfnWndProc = DefWindowProcW;
    clase.hInstance = GetModuleHandleW(nullptr);
    clase.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    clase.lpszClassName = CLASE_PRUEBA;
    if (RegisterClassExW(&clase) == 0) {
        std::printf("FALLO: RegisterClassExW, error %lu\n", GetLastError());
        return 1;
    }

    probar_region_redondeada();
    probar_tamanos_sin_region();
    probar_poner_encima();
    probar_filtro_de_activacion();

    std::printf("%d comprobaciones, %d fallos\n", comprobaciones, fallos);
    // The exit code tells the caller of the program whether any check failed.
    return fallos == 0 ? 0 : 1;
}
