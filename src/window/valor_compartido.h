#pragma once

#include <QObject>
#include <QString>

// A string value shared by both windows (the language, the colour); the menus follow it.
class ValorCompartido : public QObject {
    Q_OBJECT
public:
    explicit ValorCompartido(QString valor, QObject* parent = nullptr)
        : QObject(parent)
        , valor_(std::move(valor)) {}

    const QString& valor() const { return valor_; }
    void set_valor(const QString& valor) {
        if (valor == valor_)
            return;
        valor_ = valor;
        emit cambiado(valor_);
    }

signals:
    void cambiado(const QString& valor);

private:
    QString valor_;
};
