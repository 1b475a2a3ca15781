#include "platform/ventana_nativa.h"

// Without window regions the shape is left as it is.
void redondear_region_nativa(std::uintptr_t, int, int, int) {}

bool poner_encima_nativa(std::uintptr_t) { return false; }
