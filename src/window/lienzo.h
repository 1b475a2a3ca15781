#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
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
    // Chooses `fuente` for the text when the item is first painted or read: the first text
    // measured loads the system's fonts, which done while the covers are built holds back their
    // showing by some 10 ms, and a burst of size changes between two frames measures once.
    std::function<void(ElementoLienzo&)> ajustar;

    // An image is made only when it is first painted, so a burst of size changes between two
    // frames costs one resampling, not one per change.
    QSize tamano;
    QPixmap imagen;
    std::function<QPixmap()> generar;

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
    // The items as they are painted, each text with its font chosen; images are still made only
    // when painted.
    const std::vector<ElementoLienzo>& elementos() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ajustar_textos() const;

    mutable std::vector<ElementoLienzo> elementos_;
};
