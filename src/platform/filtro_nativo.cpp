/*
 * Passes each native message of the application to atender_mensaje_nativo() through one static
 * filter, and keeps from Qt those it answers.
 */
#include "platform/filtro_nativo.h"

#include "platform/ventana_nativa.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

namespace {

class FiltroNativo : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& tipo, void* mensaje, qintptr* resultado) override {
        std::intptr_t respuesta = 0;
        if (!atender_mensaje_nativo(tipo.constData(), mensaje, &respuesta))
            return false;
        *resultado = static_cast<qintptr>(respuesta);
        return true;
    }
};

} // namespace

void instalar_filtro_nativo() {
    static FiltroNativo filtro;
    static bool instalado = false;
    // A call made before the application exists leaves instalado false, so a later one can still
    // install the filter.
    if (instalado || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installNativeEventFilter(&filtro);
    instalado = true;
}
