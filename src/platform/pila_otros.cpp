#include "platform/pila.h"

// A window system the program cannot watch: the keep-on-top timer alone puts the covers back.

struct VigiaPila::Datos {};

VigiaPila::VigiaPila(QObject* padre)
    : QObject(padre) {}

VigiaPila::~VigiaPila() = default;
