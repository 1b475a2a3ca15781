#pragma once

// Hands the application's native messages to atender_mensaje_nativo() (ventana_nativa.h) before
// Qt handles them. Installed once, the first time it is called; needs the application object.
void instalar_filtro_nativo();
