#include "platform/tecla_peek.h"

// NOMINMAX and WIN32_LEAN_AND_MEAN come from the build.
#include <windows.h>

#include <atomic>
#include <thread>
#include <utility>

// A low-level keyboard hook runs before any program gets the key, and Windows skips one that
// takes too long and after a few times drops it. So the hook does nothing but post a message and
// call the next hook, always, and it lives in a thread of its own that does nothing else: a busy
// event loop (a large logo loading, a dialog) never holds up the DJ's keys. The message reaches a
// message-only window of the program's main thread, which tells the watcher from the event loop.

namespace {

constexpr UINT MENSAJE_TECLA = WM_APP + 38;
const wchar_t* const CLASE = L"cubretempo_vigia_tecla";

std::atomic<DWORD> vk_vigilada{0};
std::atomic<HWND> destino{nullptr};

// The hook sees left and right keys apart: VK_RMENU, not VK_MENU.
constexpr std::pair<TeclaPeek, DWORD> CODIGOS[] = {
    {TeclaPeek::alt_derecha, VK_RMENU},
    {TeclaPeek::ctrl_derecha, VK_RCONTROL},
    {TeclaPeek::bloq_despl, VK_SCROLL},
    {TeclaPeek::pausa, VK_PAUSE},
};

DWORD vk_de(TeclaPeek tecla) {
    for (const auto& [t, vk] : CODIGOS)
        if (t == tecla)
            return vk;
    return 0;
}

TeclaPeek tecla_de(DWORD codigo) {
    for (const auto& [t, vk] : CODIGOS)
        if (vk == codigo)
            return t;
    return TeclaPeek::ninguna;
}

LRESULT CALLBACK al_teclear(int codigo, WPARAM mensaje, LPARAM datos) {
    if (codigo == HC_ACTION) {
        const DWORD vk = reinterpret_cast<const KBDLLHOOKSTRUCT*>(datos)->vkCode;
        if (vk != 0 && vk == vk_vigilada.load(std::memory_order_relaxed))
            PostMessageW(destino.load(std::memory_order_relaxed), MENSAJE_TECLA,
                         mensaje == WM_KEYDOWN || mensaje == WM_SYSKEYDOWN, vk);
    }
    return CallNextHookEx(nullptr, codigo, mensaje, datos);
}

LRESULT CALLBACK procedimiento(HWND ventana, UINT mensaje, WPARAM w, LPARAM l) {
    if (mensaje == MENSAJE_TECLA) {
        auto* vigia = reinterpret_cast<VigiaTecla*>(GetWindowLongPtrW(ventana, GWLP_USERDATA));
        if (vigia)
            vigia->avisar(w != 0, tecla_de(static_cast<DWORD>(l)));
        return 0;
    }
    return DefWindowProcW(ventana, mensaje, w, l);
}

} // namespace

struct VigiaTecla::Datos {
    HWND ventana = nullptr;
    std::thread hilo;
    std::atomic<DWORD> id_hilo{0};
    // Set once the hook thread knows whether its hook took.
    HANDLE listo = nullptr;
    bool enganchado = false;
};

VigiaTecla::VigiaTecla(QObject* parent)
    : QObject(parent)
    , datos(std::make_unique<Datos>()) {
    const HINSTANCE instancia = GetModuleHandleW(nullptr);
    WNDCLASSW clase{};
    clase.lpfnWndProc = procedimiento;
    clase.hInstance = instancia;
    clase.lpszClassName = CLASE;
    RegisterClassW(&clase);
    datos->ventana =
        CreateWindowExW(0, CLASE, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instancia, nullptr);
    if (!datos->ventana)
        return;
    SetWindowLongPtrW(datos->ventana, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    destino.store(datos->ventana);
    datos->listo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Datos* d = datos.get();
    d->hilo = std::thread([d, instancia] {
        d->id_hilo.store(GetCurrentThreadId());
        MSG msg;
        // The thread's message queue exists before anyone may post WM_QUIT to it.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        const HHOOK gancho = SetWindowsHookExW(WH_KEYBOARD_LL, al_teclear, instancia, 0);
        d->enganchado = gancho != nullptr;
        SetEvent(d->listo);
        if (!gancho)
            return;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        UnhookWindowsHookEx(gancho);
    });
    WaitForSingleObject(d->listo, INFINITE);
}

VigiaTecla::~VigiaTecla() {
    vk_vigilada.store(0);
    if (datos->hilo.joinable()) {
        PostThreadMessageW(datos->id_hilo.load(), WM_QUIT, 0, 0);
        datos->hilo.join();
    }
    if (datos->listo)
        CloseHandle(datos->listo);
    if (datos->ventana) {
        destino.store(nullptr);
        DestroyWindow(datos->ventana);
    }
}

bool VigiaTecla::disponible() const {
    return datos->enganchado;
}

void VigiaTecla::vigilar(TeclaPeek tecla) {
    vigilada = tecla;
    vk_vigilada.store(vk_de(tecla));
}
