/*
 * Turns JSON bytes into a Json tree and a tree back into bytes. Reading is by recursive descent: a
 * single cursor moves through the input, each reading method leaves it just past what it consumed,
 * and a failure anywhere travels up as an empty optional, so a caller gets a whole document or
 * nothing. Writing walks the tree with the same recursion, appending to one shared buffer. Numbers
 * pass through both directions as text and are only converted when an int is asked for.
 */
#include "settings/json.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace {

// Deeper documents are refused rather than risk the stack; the settings file nests two levels.
constexpr int PROFUNDIDAD_MAXIMA = 256;

// The cursor p_ and the end fin_ point into the caller's bytes without copying them, so the array
// must outlive the reader. After a failure the cursor may rest in the middle of a token; the
// reader is not meant to go on from there.
class Lector {
public:
    explicit Lector(const QByteArray& datos)
        : p_(reinterpret_cast<const unsigned char*>(datos.constData()))
        , fin_(p_ + datos.size()) {}

    std::optional<Json> documento() {
        espacios();
        auto valor = leer_valor(0);
        espacios();
        // Requiring the end of input here is what refuses leftovers that the inner methods simply
        // stop at: "1 2", "truex", or "01", where the number ends after its zero.
        if (!valor || p_ != fin_)
            return std::nullopt;
        return valor;
    }

private:
    const unsigned char* p_;
    const unsigned char* fin_;

    void espacios() {
        while (p_ != fin_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    // Moves the cursor only on a full match. leer_numero relies on that: after a minus sign it
    // tries "Infinity" and, when that fails, reads digits from the same place.
    bool palabra(const char* w) {
        const unsigned char* q = p_;
        for (; *w; ++w, ++q)
            if (q == fin_ || *q != static_cast<unsigned char>(*w))
                return false;
        p_ = q;
        return true;
    }

    // `profundidad` counts the containers around this value. The outermost object or array is read
    // with depth 1, so 256 nested levels pass and the 257th is refused before it recurses further.
    std::optional<Json> leer_valor(int profundidad) {
        if (p_ == fin_)
            return std::nullopt;
        switch (*p_) {
        case '{':
            return leer_objeto(profundidad + 1);
        case '[':
            return leer_arreglo(profundidad + 1);
        case '"': {
            auto s = leer_cadena();
            if (!s)
                return std::nullopt;
            return Json(std::move(*s));
        }
        case 't':
            return palabra("true") ? std::optional<Json>(true) : std::nullopt;
        case 'f':
            return palabra("false") ? std::optional<Json>(false) : std::nullopt;
        case 'n':
            return palabra("null") ? std::optional<Json>(nullptr) : std::nullopt;
        case 'N':
            return palabra("NaN") ? std::optional(Json::numero(QStringLiteral("NaN")))
                                  : std::nullopt;
        case 'I':
            return palabra("Infinity") ? std::optional(Json::numero(QStringLiteral("Infinity")))
                                       : std::nullopt;
        default:
            return leer_numero();
        }
    }

    std::optional<Json> leer_objeto(int profundidad) {
        if (profundidad > PROFUNDIDAD_MAXIMA)
            return std::nullopt;
        ++p_;
        std::vector<Json::Miembro> miembros;
        // Maps each key to its position in `miembros`, which makes finding a repeated key cheap in
        // a large object. Positions are kept rather than pointers because the vector may move its
        // items as it grows.
        QHash<QString, size_t> indice;
        espacios();
        // The closing brace is accepted without a member only here, before the loop. After a comma
        // the loop insists on a quote, so {"a":1,} is refused.
        if (p_ != fin_ && *p_ == '}') {
            ++p_;
            return Json::objeto();
        }
        for (;;) {
            espacios();
            if (p_ == fin_ || *p_ != '"')
                return std::nullopt;
            auto clave = leer_cadena();
            if (!clave)
                return std::nullopt;
            espacios();
            if (p_ == fin_ || *p_ != ':')
                return std::nullopt;
            ++p_;
            espacios();
            auto valor = leer_valor(profundidad);
            if (!valor)
                return std::nullopt;
            // A repeated key keeps the place of its first occurrence and takes the last value.
            if (auto it = indice.constFind(*clave); it != indice.cend()) {
                // With {"a":1,"b":2,"a":3} the third member lands on position 0, giving a = 3
                // followed by b = 2.
                miembros[*it].second = std::move(*valor);
            } else {
                // The index entry goes first: the vector's size is still the new member's
                // position, and `*clave` is moved away on the next line.
                indice.insert(*clave, miembros.size());
                miembros.emplace_back(std::move(*clave), std::move(*valor));
            }
            espacios();
            if (p_ == fin_)
                return std::nullopt;
            if (*p_ == '}') {
                ++p_;
                return Json::objeto(std::move(miembros));
            }
            if (*p_ != ',')
                return std::nullopt;
            ++p_;
        }
    }

    std::optional<Json> leer_arreglo(int profundidad) {
        if (profundidad > PROFUNDIDAD_MAXIMA)
            return std::nullopt;
        ++p_;
        std::vector<Json> elementos;
        espacios();
        if (p_ != fin_ && *p_ == ']') {
            ++p_;
            return Json::arreglo();
        }
        for (;;) {
            espacios();
            // A trailing comma fails inside this call: in [1,] the value would start at the
            // bracket, which leer_valor hands to leer_numero, and that finds no digit.
            auto valor = leer_valor(profundidad);
            if (!valor)
                return std::nullopt;
            elementos.push_back(std::move(*valor));
            espacios();
            if (p_ == fin_)
                return std::nullopt;
            if (*p_ == ']') {
                ++p_;
                return Json::arreglo(std::move(elementos));
            }
            if (*p_ != ',')
                return std::nullopt;
            ++p_;
        }
    }

    // Also the end of the road for any byte that starts no other value: with neither a minus sign
    // nor a digit it returns nothing. It checks only the shape of the number, so size and
    // precision don't matter here.
    std::optional<Json> leer_numero() {
        const unsigned char* inicio = p_;
        auto digitos = [this] {
            const unsigned char* q = p_;
            while (p_ != fin_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
            return p_ != q;
        };
        if (p_ != fin_ && *p_ == '-') {
            ++p_;
            if (palabra("Infinity"))
                return Json::numero(QStringLiteral("-Infinity"));
        }
        if (p_ == fin_)
            return std::nullopt;
        // A leading zero stands alone as the integer part. Digits after it are left unread, and
        // the caller then refuses them because it expects a separator, a closing mark or the end.
        if (*p_ == '0')
            ++p_;
        else if (!digitos())
            return std::nullopt;
        if (p_ != fin_ && *p_ == '.') {
            ++p_;
            if (!digitos())
                return std::nullopt;
        }
        if (p_ != fin_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != fin_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!digitos())
                return std::nullopt;
        }
        // The slice runs from the sign to the last character accepted, so 1.50 stays "1.50" and
        // 1E5 stays "1E5". Only ASCII gets this far, which makes Latin-1 exact.
        return Json::numero(
            QString::fromLatin1(reinterpret_cast<const char*>(inicio), p_ - inicio));
    }

    std::optional<unsigned> hex4() {
        // Checked once for all four digits, so the loop can read without testing for the end.
        if (fin_ - p_ < 4)
            return std::nullopt;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const unsigned char c = *p_;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return std::nullopt;
        }
        return v;
    }

    // One UTF-8 sequence, strictly: no overlong forms, no encoded surrogates, nothing above
    // U+10FFFF.
    std::optional<char32_t> utf8() {
        // Reads a byte without testing for the end; leer_cadena has already done so.
        const unsigned char c = *p_++;
        int resto;
        char32_t cp, minimo;
        if (c < 0x80)
            return c;
        // The lead byte gives the number of continuation bytes, the first bits of the code point
        // and the smallest value that needs this length. For C3 A9, `cp` starts at 3 and becomes
        // (3 << 6) | 0x29 = 0xE9.
        if ((c & 0xE0) == 0xC0) {
            resto = 1, cp = c & 0x1F, minimo = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            resto = 2, cp = c & 0x0F, minimo = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            resto = 3, cp = c & 0x07, minimo = 0x10000;
        } else {
            return std::nullopt;
        }
        for (; resto > 0; --resto, ++p_) {
            if (p_ == fin_ || (*p_ & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (*p_ & 0x3F);
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
        if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        return cp;
    }

    // Expects the cursor on the opening quote, which it skips unchecked, and leaves it after the
    // closing one. Object keys and string values both come through here.
    std::optional<QString> leer_cadena() {
        ++p_;
        QString s;
        for (;;) {
            if (p_ == fin_)
                return std::nullopt;
            const unsigned char c = *p_;
            if (c == '"') {
                ++p_;
                return s;
            }
            if (c < 0x20)
                return std::nullopt;
            if (c != '\\') {
                auto cp = utf8();
                if (!cp)
                    return std::nullopt;
                // A QString holds UTF-16, so a code point above U+FFFF takes two units: U+1F600
                // becomes D83D DE00.
                if (QChar::requiresSurrogates(*cp)) {
                    s.append(QChar(QChar::highSurrogate(*cp)));
                    s.append(QChar(QChar::lowSurrogate(*cp)));
                } else {
                    s.append(QChar(static_cast<char16_t>(*cp)));
                }
                continue;
            }
            // Steps past the backslash and then past the escape letter, so that hex4 starts on the
            // first digit after the `u`.
            if (++p_ == fin_)
                return std::nullopt;
            switch (*p_++) {
            case '"':
                s.append(u'"');
                break;
            case '\\':
                s.append(u'\\');
                break;
            case '/':
                s.append(u'/');
                break;
            case 'b':
                s.append(u'\b');
                break;
            case 'f':
                s.append(u'\f');
                break;
            case 'n':
                s.append(u'\n');
                break;
            case 'r':
                s.append(u'\r');
                break;
            case 't':
                s.append(u'\t');
                break;
            case 'u': {
                // Kept as UTF-16 code units, so a lone surrogate survives a round trip.
                auto v = hex4();
                if (!v)
                    return std::nullopt;
                s.append(QChar(static_cast<char16_t>(*v)));
                break;
            }
            default:
                return std::nullopt;
            }
        }
    }
};

void escribir_cadena(QByteArray& out, const QString& s) {
    static constexpr char HEX[] = "0123456789abcdef";
    out.append('"');
    for (const QChar qc : s) {
        const char16_t u = qc.unicode();
        switch (u) {
        case u'"':
            out.append("\\\"");
            continue;
        case u'\\':
            out.append("\\\\");
            continue;
        case u'\b':
            out.append("\\b");
            continue;
        case u'\f':
            out.append("\\f");
            continue;
        case u'\n':
            out.append("\\n");
            continue;
        case u'\r':
            out.append("\\r");
            continue;
        case u'\t':
            out.append("\\t");
            continue;
        default:
            break;
        }
        if (u >= 0x20 && u < 0x7F) {
            out.append(static_cast<char>(u));
        } else {
            const char e[] = {
                '\\', 'u', HEX[u >> 12], HEX[(u >> 8) & 0xF], HEX[(u >> 4) & 0xF], HEX[u & 0xF]};
            out.append(e, sizeof e);
        }
    }
    out.append('"');
}

// Items between `abre` and `cierra`, separated by ", ".
template <typename Lista, typename Escribir>
void escribir_lista(QByteArray& out, char abre, char cierra, const Lista& lista,
                    Escribir escribir) {
    out.append(abre);
    for (auto it = lista.begin(); it != lista.end(); ++it) {
        if (it != lista.begin())
            out.append(", ");
        escribir(*it);
    }
    out.append(cierra);
}

void escribir_valor(QByteArray& out, const Json& v) {
    switch (v.tipo()) {
    case Json::Tipo::Nulo:
        out.append("null");
        break;
    case Json::Tipo::Booleano:
        out.append(v.booleano() ? "true" : "false");
        break;
    case Json::Tipo::Numero:
        // Written as it stands, without quotes or checks.
        out.append(v.texto().toLatin1());
        break;
    case Json::Tipo::Cadena:
        escribir_cadena(out, v.texto());
        break;
    case Json::Tipo::Arreglo:
        escribir_lista(out, '[', ']', v.elementos(),
                       [&](const Json& e) { escribir_valor(out, e); });
        break;
    case Json::Tipo::Objeto:
        escribir_lista(out, '{', '}', v.miembros(), [&](const Json::Miembro& m) {
            escribir_cadena(out, m.first);
            out.append(": ");
            escribir_valor(out, m.second);
        });
        break;
    }
}

} // namespace

// The text is not validated, and escribir copies it into the output, so it must already be a
// number that leer accepts.
Json Json::numero(QString texto) {
    Json j;
    j.tipo_ = Tipo::Numero;
    j.texto_ = std::move(texto);
    return j;
}

Json Json::arreglo(std::vector<Json> elementos) {
    Json j;
    j.tipo_ = Tipo::Arreglo;
    j.elementos_ = std::move(elementos);
    return j;
}

// Repeated keys are not merged here as they are in leer_objeto; buscar would find only the first
// of them.
Json Json::objeto(std::vector<Miembro> miembros) {
    Json j;
    j.tipo_ = Tipo::Objeto;
    j.miembros_ = std::move(miembros);
    return j;
}

std::optional<int> Json::entero() const {
    if (tipo_ != Tipo::Numero)
        return std::nullopt;
    bool ok = false;
    const double d = texto_.toDouble(&ok);
    // The range test must come before the cast, since converting an out-of-range double to int is
    // undefined. "1e3" gives 1000 and "2.0" gives 2, while "2.5" and "2147483648" give nothing.
    if (!ok || !std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(d);
}

// The pointer leads into the member vector, so adding or removing members can invalidate it.
const Json* Json::buscar(QStringView clave) const {
    for (const auto& [k, v] : miembros_)
        if (k == clave)
            return &v;
    return nullptr;
}

Json* Json::buscar(QStringView clave) {
    // Casting const away is sound because this overload runs only on a non-const object.
    return const_cast<Json*>(std::as_const(*this).buscar(clave));
}

Json& Json::operator[](const QString& clave) {
    if (Json* v = buscar(clave))
        return *v;
    return miembros_.emplace_back(clave, Json()).second;
}

bool Json::quitar(QStringView clave) {
    const auto antes = miembros_.size();
    std::erase_if(miembros_, [clave](const Miembro& m) { return m.first == clave; });
    return miembros_.size() != antes;
}

std::optional<Json> Json::leer(const QByteArray& datos) {
    return Lector(datos).documento();
}

QByteArray Json::escribir() const {
    QByteArray out;
    escribir_valor(out, *this);
    return out;
}
