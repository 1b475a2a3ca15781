#include "platform/tecla_peek.h"

// A window system that lets no program watch the keyboard (Wayland without XWayland): no key.

struct VigiaTecla::Datos {};

VigiaTecla::VigiaTecla(QObject* parent)
    : QObject(parent) {}

VigiaTecla::~VigiaTecla() = default;

bool VigiaTecla::disponible() const {
    return false;
}

void VigiaTecla::vigilar(TeclaPeek) {}
