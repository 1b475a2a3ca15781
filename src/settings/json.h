#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// An ordered JSON value. Objects keep their members in the order they were read or added, and
// numbers keep the exact text they were read with, so a document the program does not fully
// understand is written back as it came.
class Json {
public:
    enum class Tipo { Nulo, Booleano, Numero, Cadena, Arreglo, Objeto };
    using Miembro = std::pair<QString, Json>;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b)
        : tipo_(Tipo::Booleano)
        , booleano_(b) {}
    Json(int n)
        : tipo_(Tipo::Numero)
        , texto_(QString::number(n)) {}
    Json(const char* s)
        : Json(QString::fromUtf8(s)) {}
    Json(QString s)
        : tipo_(Tipo::Cadena)
        , texto_(std::move(s)) {}

    static Json numero(QString texto);
    static Json arreglo(std::vector<Json> elementos = {});
    static Json objeto(std::vector<Miembro> miembros = {});

    Tipo tipo() const { return tipo_; }
    bool es_booleano() const { return tipo_ == Tipo::Booleano; }
    bool es_numero() const { return tipo_ == Tipo::Numero; }
    bool es_cadena() const { return tipo_ == Tipo::Cadena; }
    bool es_objeto() const { return tipo_ == Tipo::Objeto; }

    bool booleano() const { return booleano_; }
    // The string's value, or a number's text as it was read.
    const QString& texto() const { return texto_; }
    // The number as an int when it is a finite whole number that fits one.
    std::optional<int> entero() const;

    const std::vector<Json>& elementos() const { return elementos_; }
    const std::vector<Miembro>& miembros() const { return miembros_; }

    // Object access. buscar returns null when the key is absent; operator[] appends it (as
    // null) at the end when absent, so a reference it returned stays valid only while no
    // further key is added to the same object.
    const Json* buscar(QStringView clave) const;
    Json* buscar(QStringView clave);
    Json& operator[](const QString& clave);
    // Removes the member; false when there was none.
    bool quitar(QStringView clave);

    // Strict JSON plus the words NaN, Infinity and -Infinity; UTF-8 without a byte-order mark.
    // Returns nothing for any other input.
    static std::optional<Json> leer(const QByteArray& datos);
    // One line, ", " and ": " separators, pure ASCII.
    QByteArray escribir() const;

    friend bool operator==(const Json&, const Json&) = default;

private:
    Tipo tipo_ = Tipo::Nulo;
    bool booleano_ = false;
    QString texto_;
    std::vector<Json> elementos_;
    std::vector<Miembro> miembros_;
};
