/*
 * Keeps a list of items and paints them in the order they were added, so a later item covers an
 * earlier one. agregar() and borrar() change the list and only ask for a repaint. Fonts and
 * pixmaps are filled in later, inside the stored items: fonts when the list is painted or read,
 * pixmaps when it is painted.
 */
#include "window/lienzo.h"

#include <QPainter>

#include <algorithm>
#include <utility>

Lienzo::Lienzo(QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
    // Without tracking, Qt sends moves only while a button is held, and the cursor could not
    // follow the region under the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void Lienzo::set_fondo(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void Lienzo::agregar(ElementoLienzo elemento) {
    elementos_.push_back(std::move(elemento));
    update();
}

void Lienzo::borrar(QStringView etiqueta) {
    const auto n = std::erase_if(elementos_, [&](const auto& e) { return e.etiqueta == etiqueta; });
    if (n)
        update();
}

const std::vector<ElementoLienzo>& Lienzo::elementos() const {
    ajustar_textos();
    return elementos_;
}

void Lienzo::ajustar_textos() const {
    // The function is taken out of the item before it runs, so it runs once per item; a later call
    // finds it empty.
    for (ElementoLienzo& e : elementos_)
        if (e.ajustar)
            std::exchange(e.ajustar, nullptr)(e);
}

void Lienzo::paintEvent(QPaintEvent*) {
    ajustar_textos();
    QPainter painter(this);
    for (ElementoLienzo& e : elementos_) {
        if (e.es_imagen()) {
            if (e.imagen.isNull() && e.generar)
                e.imagen = e.generar();
            const QPoint esquina = e.centro - QPoint(e.tamano.width() / 2, e.tamano.height() / 2);
            painter.drawPixmap(QRect(esquina, e.tamano), e.imagen);
        } else {
            painter.setFont(e.fuente);
            painter.setPen(e.color);
            // A rectangle far larger than any window, centred on the item: one line, centred,
            // cut off by the window's edges.
            constexpr int MITAD_MARCO_TEXTO = 1 << 14;
            painter.drawText(QRect(e.centro - QPoint(MITAD_MARCO_TEXTO, MITAD_MARCO_TEXTO),
                                   QSize(2 * MITAD_MARCO_TEXTO, 2 * MITAD_MARCO_TEXTO)),
                             Qt::AlignCenter | Qt::TextSingleLine, e.texto);
        }
    }
}
