// arranque_minimo: the floor of cubretempo's start-up, the least Qt program that shows two covers
// as cubretempo does on X11: frameless, always on top, tool windows that take no focus and that the
// window manager does not handle, 150x40 at (800, 60) and (1000, 60), black. No settings, no lock,
// no banner. It ends when both are closed.
#include <QApplication>
#include <QCloseEvent>
#include <QPalette>
#include <QWidget>

namespace {

int abiertas = 2;

// Tool windows do not count as the last window for Qt: the program ends itself.
class Tapa : public QWidget {
protected:
    void closeEvent(QCloseEvent* e) override {
        QWidget::closeEvent(e);
        if (--abiertas == 0)
            QCoreApplication::quit();
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Tapa tapas[2];
    for (int i = 0; i < 2; ++i) {
        Tapa& w = tapas[i];
        w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
        w.setAttribute(Qt::WA_ShowWithoutActivating);
        w.setGeometry(800 + 200 * i, 60, 150, 40);
        QPalette p = w.palette();
        p.setColor(QPalette::Window, Qt::black);
        w.setPalette(p);
        w.setAutoFillBackground(true);
        w.show();
    }
    return QApplication::exec();
}
