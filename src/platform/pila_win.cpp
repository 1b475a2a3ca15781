#include "platform/pila.h"

// NOMINMAX and WIN32_LEAN_AND_MEAN come from the build.
#include <windows.h>

// The system's window events, out of context: Windows posts them to this thread, and they are
// handled in its message loop, Qt's. Our own process's events are skipped: our raises would
// otherwise answer themselves.

namespace {

VigiaPila* vigia = nullptr;

void CALLBACK al_cambiar(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
    if (vigia != nullptr) {
        emit vigia->cambiada();
    }
}

} // namespace

struct VigiaPila::Datos {
    HWINEVENTHOOK primer_plano = nullptr;
    HWINEVENTHOOK orden = nullptr;
};

VigiaPila::VigiaPila(QObject* padre)
    : QObject(padre)
    , d(std::make_unique<Datos>()) {
    vigia = this;
    const DWORD banderas = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;
    d->primer_plano = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                      al_cambiar, 0, 0, banderas);
    d->orden = SetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_REORDER, nullptr, al_cambiar, 0,
                               0, banderas);
}

VigiaPila::~VigiaPila() {
    for (HWINEVENTHOOK gancho : {d->primer_plano, d->orden}) {
        if (gancho != nullptr) {
            UnhookWinEvent(gancho);
        }
    }
    if (vigia == this) {
        vigia = nullptr;
    }
}
