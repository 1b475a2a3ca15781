#include "platform/ventana_nativa.h"

// NOMINMAX and WIN32_LEAN_AND_MEAN come from the build.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

HWND como_hwnd(std::uintptr_t handle) {
    return reinterpret_cast<HWND>(handle);
}

// The covers, which must never stay active.
std::vector<HWND> tapas;
// The last window of another program known to have had the keyboard.
HWND recordada = nullptr;
// When a cover last got a left press (GetTickCount), valid once there was one.
DWORD ultima_pulsacion = 0;
bool hubo_pulsacion = false;

// Between the two presses of a double-click a cover must not be restacked: wine then delivers the
// second press as WM_LBUTTONDOWN, not WM_LBUTTONDBLCLK, and the cover stays open. The press is
// taken from the native message, which comes before Qt hands the event on.
bool pulsada_hace_poco() {
    return (GetKeyState(VK_LBUTTON) & 0x8000) != 0 ||
           (hubo_pulsacion && GetTickCount() - ultima_pulsacion <= GetDoubleClickTime());
}

bool es_tapa(HWND h) {
    return std::find(tapas.begin(), tapas.end(), h) != tapas.end();
}

bool es_ajena(HWND h) {
    DWORD proceso = 0;
    return h != nullptr && IsWindow(h) && GetWindowThreadProcessId(h, &proceso) != 0 &&
           proceso != GetCurrentProcessId();
}

// An owned dialog's owner is activated when the dialog closes, and wine activates a cover when a
// menu closes although it has WS_EX_NOACTIVATE (and its X11 driver may then move it). The cover
// hands the activation at once to the window that had it, or to the one remembered when that was
// one of the program's own (the closing menu or dialog, the other cover).
void devolver_activacion(HWND antes) {
    const HWND destino = es_ajena(antes) ? antes : (es_ajena(recordada) ? recordada : nullptr);
    if (destino != nullptr) {
        recordada = destino;
        SetForegroundWindow(destino);
        // The thread would keep the cover as its active window, and make it the foreground
        // again whenever the program next is.
        if (es_tapa(GetActiveWindow())) {
            SetActiveWindow(nullptr);
        }
    }
}

// A menu or dialog of the program that has the keyboard gives it back before it is hidden, not
// after. Wine unmaps it first and only then hands the activation to another of the program's
// windows; a window manager that gives the X focus to the DJ program in between has wine's X11
// driver in that program give it to the focus window of whichever thread is in the foreground at
// that moment (winex11's set_focus), which can be the window that is going: the X focus then
// stays on no window of wine's, and every key is lost. Once the DJ program is in the foreground
// before the window goes, that window is no longer active and nothing of the program is
// activated after it. A hook of the program's thread sees the messages sent to all its windows,
// the native file dialog's too, which Qt's filter never sees.
LRESULT CALLBACK antes_de_cada_mensaje(int codigo, WPARAM w, LPARAM l) {
    if (codigo == HC_ACTION) {
        const auto* mensaje = reinterpret_cast<const CWPSTRUCT*>(l);
        if (mensaje->message == WM_WINDOWPOSCHANGING && mensaje->hwnd == GetForegroundWindow() &&
            !es_tapa(mensaje->hwnd) && es_ajena(recordada) &&
            (reinterpret_cast<const WINDOWPOS*>(mensaje->lParam)->flags & SWP_HIDEWINDOW) != 0) {
            SetForegroundWindow(recordada);
        }
    }
    return CallNextHookEx(nullptr, codigo, w, l);
}

struct Busqueda {
    HWND dueno;
    HWND dialogo;
};

BOOL CALLBACK buscar_dialogo(HWND h, LPARAM datos) {
    auto* busqueda = reinterpret_cast<Busqueda*>(datos);
    if (GetWindow(h, GW_OWNER) == busqueda->dueno && IsWindowVisible(h) && IsWindowEnabled(h) &&
        !es_tapa(h)) {
        busqueda->dialogo = h;
        return FALSE;
    }
    return TRUE;
}

} // namespace

void redondear_region_nativa(std::uintptr_t handle, int w, int h, int diametro) {
    if (handle == 0 || w <= 0 || h <= 0) {
        return;
    }
    // The right and bottom edges of CreateRoundRectRgn are exclusive, hence the + 1.
    HRGN region = CreateRoundRectRgn(0, 0, w + 1, h + 1, diametro, diametro);
    // A region the window takes belongs to the system; one it refuses is still ours to free.
    if (region && !SetWindowRgn(como_hwnd(handle), region, TRUE)) {
        DeleteObject(region);
    }
}

bool poner_encima_nativa(std::uintptr_t handle) {
    if (handle != 0 && !pulsada_hace_poco()) {
        SetWindowPos(como_hwnd(handle), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return true;
}

bool tapas_fuera_del_gestor() {
    return false;
}

bool tapa_tapada(std::uintptr_t handle) {
    RECT tapa;
    if (handle == 0 || !GetWindowRect(como_hwnd(handle), &tapa)) {
        return false;
    }
    for (HWND h = GetWindow(como_hwnd(handle), GW_HWNDPREV); h != nullptr;
         h = GetWindow(h, GW_HWNDPREV)) {
        RECT otra;
        RECT comun;
        if (IsWindowVisible(h) && es_ajena(h) && GetWindowRect(h, &otra) &&
            IntersectRect(&comun, &tapa, &otra)) {
            return true;
        }
    }
    return false;
}

void poner_debajo_de(std::uintptr_t, std::uintptr_t) {}

void no_activar_nativa(std::uintptr_t handle) {
    if (handle == 0) {
        return;
    }
    const LONG_PTR estilo = GetWindowLongPtrW(como_hwnd(handle), GWL_EXSTYLE);
    SetWindowLongPtrW(como_hwnd(handle), GWL_EXSTYLE, estilo | WS_EX_NOACTIVATE);
    if (!es_tapa(como_hwnd(handle))) {
        tapas.push_back(como_hwnd(handle));
    }
    // Installed with the first cover, for the thread's life.
    static const HHOOK gancho =
        SetWindowsHookExW(WH_CALLWNDPROC, antes_de_cada_mensaje, nullptr, GetCurrentThreadId());
    static_cast<void>(gancho);
}

bool atender_mensaje_nativo(const char* tipo, void* mensaje, std::intptr_t* resultado) {
    if (mensaje == nullptr || std::strcmp(tipo, "windows_generic_MSG") != 0) {
        return false;
    }
    const MSG* msg = static_cast<const MSG*>(mensaje);
    if (!es_tapa(msg->hwnd)) {
        return false;
    }
    switch (msg->message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ultima_pulsacion = GetTickCount();
        hubo_pulsacion = true;
        return false;
    case WM_MOUSEACTIVATE:
        *resultado = MA_NOACTIVATE;
        return true;
    case WM_ACTIVATE:
        if (LOWORD(msg->wParam) == WA_INACTIVE) {
            return false;
        }
        // Not passed on: DefWindowProc would give the cover the keyboard focus.
        devolver_activacion(reinterpret_cast<HWND>(msg->lParam));
        *resultado = 0;
        return true;
    case WM_NCDESTROY:
        tapas.erase(std::remove(tapas.begin(), tapas.end(), msg->hwnd), tapas.end());
        return false;
    default:
        return false;
    }
}

void dar_teclado_al_menu(std::uintptr_t handle) {
    if (handle != 0) {
        SetForegroundWindow(como_hwnd(handle));
    }
}

bool dar_teclado_al_dialogo(std::uintptr_t dueno) {
    Busqueda busqueda{como_hwnd(dueno), nullptr};
    if (dueno == 0) {
        return true;
    }
    EnumThreadWindows(GetCurrentThreadId(), buscar_dialogo, reinterpret_cast<LPARAM>(&busqueda));
    if (busqueda.dialogo == nullptr) {
        return false;
    }
    if (GetForegroundWindow() != busqueda.dialogo) {
        SetForegroundWindow(busqueda.dialogo);
    }
    return GetForegroundWindow() == busqueda.dialogo;
}

bool dialogos_con_dueno_oculto() {
    // Wine's X11 driver hands any window that owns one it manages (a dialog) to the window
    // manager at its next SetWindowPos, for good: a cover would then be placed, stacked and
    // focused by the window manager, and a dialog owned by it refused the focus.
    return true;
}

std::uintptr_t ventana_con_teclado() {
    // While one of the program's own windows has it, the DJ program is the one remembered.
    const HWND ahora = GetForegroundWindow();
    if (es_ajena(ahora)) {
        recordada = ahora;
    }
    return reinterpret_cast<std::uintptr_t>(es_ajena(recordada) ? recordada : ahora);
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

std::u16string carpeta_de_plataforma_faltante() {
    if (GetEnvironmentVariableW(L"QT_PLUGIN_PATH", nullptr, 0) != 0 ||
        GetEnvironmentVariableW(L"QT_QPA_PLATFORM_PLUGIN_PATH", nullptr, 0) != 0) {
        return {};
    }
    // The executable's path may be longer than MAX_PATH (the manifest allows long paths).
    std::wstring ruta(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()));
        if (n == 0) {
            return {};
        }
        if (n < ruta.size()) {
            ruta.resize(n);
            break;
        }
        ruta.resize(ruta.size() * 2);
    }
    const std::wstring::size_type barra = ruta.find_last_of(L"\\/");
    if (barra == std::wstring::npos) {
        return {};
    }
    const std::wstring carpeta = ruta.substr(0, barra) + L"\\platforms";
    const DWORD atributos = GetFileAttributesW((carpeta + L"\\qwindows.dll").c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES && !(atributos & FILE_ATTRIBUTE_DIRECTORY)) {
        return {};
    }
    return std::u16string(carpeta.begin(), carpeta.end());
}

void avisar_sin_qt(const std::u16string& titulo, const std::u16string& texto) {
    const std::wstring t(titulo.begin(), titulo.end());
    const std::wstring m(texto.begin(), texto.end());
    // Also on standard error, when it goes somewhere (started from a console or a script): the
    // box's text cannot be copied everywhere (wine's box has no Ctrl+C).
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        const std::wstring linea = t + L"\n" + m + L"\n";
        const int n = WideCharToMultiByte(CP_UTF8, 0, linea.data(), static_cast<int>(linea.size()),
                                          nullptr, 0, nullptr, nullptr);
        if (n > 0) {
            std::string utf8(static_cast<std::size_t>(n), '\0');
            WideCharToMultiByte(CP_UTF8, 0, linea.data(), static_cast<int>(linea.size()),
                                utf8.data(), n, nullptr, nullptr);
            DWORD escritos = 0;
            WriteFile(error, utf8.data(), static_cast<DWORD>(n), &escritos, nullptr);
        }
    }
    MessageBoxW(nullptr, m.c_str(), t.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
