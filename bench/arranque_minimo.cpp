// arranque_minimo: the floor of cubretempo's start-up, the least Qt program that shows two covers
// as cubretempo does on X11: frameless, always on top, tool windows that take no focus and that
// the window manager does not handle, 150x40 at (800, 60) and (1000, 60), black. No settings, no
// lock, no banner. It ends when all are closed.
// A copy whose name ends in a number shows that many covers, placed as bench/arranque.sh places
// sixteen: arranque_minimo16.
#include <QApplication>
#include <QCloseEvent>
#include <QPalette>
#include <QWidget>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

int abiertas = 0;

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
    const char* cifras = argv[0] + std::strlen(argv[0]);
    while (cifras > argv[0] && std::isdigit(static_cast<unsigned char>(cifras[-1])))
        --cifras;
    const int n = *cifras ? std::atoi(cifras) : 2;
    std::vector<std::unique_ptr<Tapa>> tapas;
    for (int i = 0; i < n; ++i) {
        Tapa& w = *tapas.emplace_back(std::make_unique<Tapa>());
        ++abiertas;
        w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
        w.setAttribute(Qt::WA_ShowWithoutActivating);
        if (n == 2)
            w.setGeometry(800 + 200 * i, 60, 150, 40);
        else
            w.setGeometry(40 + i % 8 * 190, 60 + i / 8 * 60, 150, 40);
        QPalette p = w.palette();
        p.setColor(QPalette::Window, Qt::black);
        w.setPalette(p);
        w.setAutoFillBackground(true);
        w.show();
    }
    return QApplication::exec();
}
