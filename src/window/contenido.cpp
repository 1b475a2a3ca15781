#include "image/carga_imagen.h"
#include "image/lanczos.h"
#include "window/dialogos.h"
#include "window/lienzo.h"
#include "window/valor_compartido.h"
#include "window/ventana_tapadora.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Pixels kept free at each side of the banner, so that its first and last letters never touch
// the cover's edges.
constexpr int MARGEN_CARTEL = 4;

double luminancia(const QColor& c) {
    const auto lineal = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = c.toRgb();
    return 0.2126 * lineal(rgb.redF()) + 0.7152 * lineal(rgb.greenF()) +
           0.0722 * lineal(rgb.blueF());
}

// White or black, whichever stands out more against the background: any spelling of black, navy
// or a dark grey gets white text, white, yellow or a light grey black text.
QColor color_de_texto(const QColor& fondo) {
    const double l = luminancia(fondo);
    return (1.05 / (l + 0.05)) > ((l + 0.05) / 0.05) ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace

void VentanaTapadora::actualizar_contenido() {
    canvas->borrar(u"logo");
    canvas->borrar(u"cartel");
    if (logo_original)
        _dibujar_logo();
    else if (!logo_en_camino)
        _dibujar_cartel();
}

void VentanaTapadora::_dibujar_logo() {
    const int w = std::max(1, canvas->width());
    const int h = std::max(1, canvas->height());
    const int img_w = logo_original->width();
    const int img_h = logo_original->height();
    const double escala = std::min(double(w) / img_w, double(h) / img_h);
    const QSize nuevo(std::max(1, int(img_w * escala)), std::max(1, int(img_h * escala)));

    // Scaled for the screen's real pixels, so the logo stays sharp on scaled displays.
    const qreal dpr = canvas->devicePixelRatioF();
    const QSize fisico = (QSizeF(nuevo) * dpr).toSize().expandedTo(QSize(1, 1));

    ElementoLienzo logo;
    logo.etiqueta = QStringLiteral("logo");
    logo.centro = QPoint(w / 2, h / 2);
    logo.tamano = nuevo;
    if (logo_tk.size() == fisico) {
        logo.imagen = logo_tk;
    } else {
        // Made a pixmap once per resampling: drawn as the resampler's RGBA image, it would be
        // converted to the screen's format again at every repaint.
        logo.generar = [this, fisico, dpr] {
            // Covers of one size that show one file show one picture, resampled once.
            for (const VentanaTapadora* otra : std::as_const(VENTANAS_ACTIVAS))
                if (otra != this && otra->logo_original == logo_original &&
                    otra->logo_tk.size() == fisico && otra->logo_tk.devicePixelRatio() == dpr)
                    return logo_tk = otra->logo_tk;
            logo_tk = QPixmap::fromImage(redimensionar_lanczos(*logo_original, fisico));
            logo_tk.setDevicePixelRatio(dpr);
            return logo_tk;
        };
    }
    canvas->agregar(std::move(logo));
}

void VentanaTapadora::_dibujar_cartel() {
    const int w = std::max(1, canvas->width());
    const int h = std::max(1, canvas->height());

    ElementoLienzo cartel;
    cartel.etiqueta = QStringLiteral("cartel");
    cartel.centro = QPoint(w / 2, h / 2);
    cartel.texto = t(QStringLiteral("texto_cartel"));
    cartel.color = color_de_texto(canvas->palette().color(QPalette::Window));
    cartel.fuente = QFont(QStringLiteral("Segoe UI"));
    cartel.fuente.setStyleHint(QFont::SansSerif);
    cartel.fuente.setBold(true);
    // The size that the cover's smaller side gives is the largest; a wide text in a squarish
    // cover gets smaller letters rather than losing its ends.
    const int ancho_libre = w - 2 * MARGEN_CARTEL;
    const int puntos_maximos = std::max(7, std::min(w, h) / 5);
    cartel.fuente.setPointSize(puntos_maximos);
    cartel.ajustar = [lienzo = canvas, ancho_libre, puntos_maximos](ElementoLienzo& e) {
        for (int puntos = puntos_maximos;; --puntos) {
            e.fuente.setPointSize(puntos);
            const QFontMetrics medidas(e.fuente, lienzo);
            const int ancho =
                std::max(medidas.horizontalAdvance(e.texto), medidas.boundingRect(e.texto).width());
            if (ancho <= ancho_libre || puntos == 1)
                break;
        }
    };
    canvas->agregar(std::move(cartel));
}

void VentanaTapadora::insertar_logo() {
    const QString filtros = t(QStringLiteral("filetype_images")) +
                            QStringLiteral(" (*.bmp *.jpg *.jpeg *.png);;") +
                            t(QStringLiteral("filetype_all")) + QStringLiteral(" (*.*)");
    // Open until the error box that may follow has closed too: the keyboard goes back to where
    // it was before the file dialog, once.
    QWidget* dueno = dueno_de_dialogos(win);
    DialogoAbierto abierto(dueno);
    const QString ruta = pedir_archivo(dueno, t(QStringLiteral("dialog_title")), filtros);
    if (!ruta.isEmpty() && abierta_)
        _cargar_logo(relativa_al_programa(ruta), true);
}

bool VentanaTapadora::_cargar_logo(const QString& ruta, bool guardar) {
    QString error;
    // The record keeps a relative path as written.
    Logo logo = cargar_logo(desde_el_programa(ruta), &error);
    if (!logo) {
        const QString mensaje = QFileInfo(ruta).fileName() + u'\n' + error;
        const auto avisar = [this, mensaje] {
            QWidget* dueno = dueno_de_dialogos(win);
            DialogoAbierto abierto(dueno);
            mostrar_error(dueno, t(QStringLiteral("error_image_title")), mensaje);
        };
        // While the cover is being built the box waits until the covers are on the screen, so
        // that the readouts are hidden while it is up.
        if (win->isVisible())
            avisar();
        else
            QTimer::singleShot(0, this, avisar);
        return false;
    }
    ++cambios_de_logo;
    logo_en_camino = false;
    logo_original = std::move(logo);
    logo_tk = QPixmap();
    datos.set_logo(ruta);
    if (guardar)
        guardar_config(config_dict);
    actualizar_contenido();
    return true;
}

void VentanaTapadora::_pedir_logo(const QString& ruta) {
    const unsigned cambios = cambios_de_logo;
    auto listo = [this, ruta, cambios](Logo logo, const QString& error, bool primera) {
        // A logo chosen or removed meanwhile wins over the saved one.
        if (!abierta_ || cambios != cambios_de_logo)
            return false;
        logo_en_camino = false;
        if (logo) {
            logo_original = std::move(logo);
            logo_tk = QPixmap();
            actualizar_contenido();
            return true;
        }
        actualizar_contenido();
        // Covers that saved the same file share its decode, and its box: one is enough. It is
        // shown after this return, so that every cover waiting on the file shows its banner
        // behind the box.
        if (!primera)
            return true;
        const QString mensaje = QFileInfo(ruta).fileName() + u'\n' + error;
        QTimer::singleShot(0, this, [this, mensaje] {
            QWidget* dueno = dueno_de_dialogos(win);
            DialogoAbierto abierto(dueno);
            mostrar_error(dueno, t(QStringLiteral("error_image_title")), mensaje);
        });
        return true;
    };
    if (Logo logo = pedir_logo(desde_el_programa(ruta), this, std::move(listo))) {
        logo_original = std::move(logo);
        logo_tk = QPixmap();
        actualizar_contenido();
        return;
    }
    logo_en_camino = true;
    actualizar_contenido();
}

void VentanaTapadora::quitar_logo() {
    ++cambios_de_logo;
    logo_en_camino = false;
    logo_original.reset();
    datos.set_logo(std::nullopt);
    guardar_config(config_dict);
    actualizar_contenido();
    logo_tk = QPixmap();
}
