#pragma once

#include <type_traits>
#include <utility>

// Puts `sustituto` into one of the program's replaceable hooks (gancho_poner_encima,
// pedir_archivo, mostrar_error) for as long as it lives, then puts back what was there.
template <typename F> class Sustitucion {
public:
    Sustitucion(F& gancho, std::type_identity_t<F> sustituto)
        : gancho_(gancho)
        , anterior_(std::exchange(gancho, std::move(sustituto))) {}
    ~Sustitucion() { gancho_ = std::move(anterior_); }
    Sustitucion(const Sustitucion&) = delete;
    Sustitucion& operator=(const Sustitucion&) = delete;

private:
    F& gancho_;
    F anterior_;
};
