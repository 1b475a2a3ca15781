#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

// One thing drawn on the surface: a line of text or an image, placed by its centre.
struct ElementoLienzo {
    QString etiqueta;
    QPoint centro;

    QString texto;
    QFont fuente;
    QColor color;

    // An image is made only when it is first painted, so a burst of size changes between two
    // frames costs one resampling, not one per change.
    QSize tamano;
    QImage imagen;
    std::function<QImage()> generar;

    bool es_imagen() const { return tamano.isValid(); }
};

// The drawing surface of a cover window: a background colour and a short list of tagged items.
class Lienzo : public QWidget {
    Q_OBJECT
public:
    explicit Lienzo(QWidget* parent = nullptr);

    void set_fondo(const QColor& color);
    void agregar(ElementoLienzo elemento);
    void borrar(QStringView etiqueta);
    const std::vector<ElementoLienzo>& elementos() const { return elementos_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<ElementoLienzo> elementos_;
};
