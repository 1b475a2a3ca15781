/*
 * Decides when the covers hide and come back, from two inputs: the menu's peek and the watched
 * key. Each input is passed to `decision` with the time from `reloj`, then aplicar compares its
 * answer with `escondidas_` and acts on the open covers only when it changed. A single-shot timer
 * calls aplicar again at the next moment the answer may change by itself. The constructor
 * publishes the instance that del_programa returns.
 */
#include "window/vistazo.h"

#include "platform/tecla_peek.h"
#include "window/ventana_tapadora.h"

#include <QTimer>

#include <iterator>

const OpcionTeclaPeek TECLAS_PEEK[5] = {
    {TeclaPeek::alt_derecha, "ralt", "tecla_ralt"},
    {TeclaPeek::ctrl_derecha, "rctrl", "tecla_rctrl"},
    {TeclaPeek::bloq_despl, "scrolllock", "tecla_scrolllock"},
    {TeclaPeek::pausa, "pause", "tecla_pause"},
    {TeclaPeek::ninguna, "none", "tecla_none"},
};

TeclaPeek tecla_de_codigo(const QString& codigo) {
    for (const OpcionTeclaPeek& o : TECLAS_PEEK)
        if (codigo == QLatin1StringView(o.codigo))
            return o.tecla;
    return TeclaPeek::alt_derecha;
}

QString codigo_de_tecla(TeclaPeek tecla) {
    for (const OpcionTeclaPeek& o : TECLAS_PEEK)
        if (o.tecla == tecla)
            return QString::fromLatin1(o.codigo);
    // A key outside the table gets the first row's code, "ralt", the same fallback as
    // tecla_de_codigo.
    return QString::fromLatin1(std::begin(TECLAS_PEEK)->codigo);
}

namespace {
Vistazo* del_programa_ = nullptr;
} // namespace

Vistazo::Vistazo(Config& config, QObject* parent)
    : QObject(parent)
    , tecla_var_(codigo_de_tecla(tecla_de_codigo(DatosCompartidos(config).tecla_peek())))
    , vigia_(new VigiaTecla(this))
    , revision(new QTimer(this)) {
    del_programa_ = this;
    reloj.start();
    revision->setSingleShot(true);
    // A coarse timer may fire up to 5 % early.
    revision->setTimerType(Qt::PreciseTimer);
    connect(revision, &QTimer::timeout, this, &Vistazo::aplicar);
    connect(vigia_, &VigiaTecla::bajada, this, [this](TeclaPeek tecla) {
        decision.bajada(tecla, ahora());
        aplicar();
    });
    connect(vigia_, &VigiaTecla::subida, this, [this](TeclaPeek tecla) {
        decision.subida(tecla, ahora());
        aplicar();
    });
    connect(&tecla_var_, &ValorCompartido::cambiado, this, [this](const QString& codigo) {
        decision.elegir(tecla_de_codigo(codigo));
        vigia_->vigilar(decision.tecla());
        aplicar();
    });
    // The starting value emits no cambiado, so the key is chosen and watched here by hand.
    decision.elegir(tecla_de_codigo(tecla_var_.valor()));
    vigia_->vigilar(decision.tecla());
}

Vistazo::~Vistazo() {
    if (del_programa_ == this)
        del_programa_ = nullptr;
}

Vistazo* Vistazo::del_programa() {
    return del_programa_;
}

bool Vistazo::hay_tecla() const {
    return vigia_->disponible();
}

void Vistazo::desde_el_menu() {
    decision.desde_el_menu(ahora());
    aplicar();
}

bool Vistazo::escondidas() const {
    return escondidas_;
}

void Vistazo::aplicar() {
    const std::int64_t t = ahora();
    const bool escondidas = decision.escondidas(t);
    if (escondidas != escondidas_) {
        // Stored before the loop, so that a nested call to aplicar finds the change already made
        // and does not repeat it.
        escondidas_ = escondidas;
        // A copy: nothing here closes a cover, but a cover's handlers may run meanwhile.
        const QList<VentanaTapadora*> ventanas = VENTANAS_ACTIVAS;
        for (VentanaTapadora* v : ventanas) {
            if (escondidas)
                v->esconder();
            else
                v->reaparecer();
        }
    }
    // The decision gives a time on `reloj`, the timer wants a delay: a change due at 5000 with t
    // at 4200 starts it for 800 ms.
    if (const auto proximo = decision.proximo_cambio(t))
        revision->start(static_cast<int>(*proximo - t));
    else
        revision->stop();
}
