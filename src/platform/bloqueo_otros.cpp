#include "platform/bloqueo.h"

// A system without file locks the program knows: nothing stops a second copy, which is better
// than a guard that could keep the covers away.
BloqueoUnico::BloqueoUnico(const std::filesystem::path&) {}

BloqueoUnico::~BloqueoUnico() = default;
