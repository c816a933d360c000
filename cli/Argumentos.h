#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// A small reader of command lines: options of the form --name, --name VALUE or
/// --name=VALUE (a few with a one-letter alias, -h), in any order among the positional
/// arguments; "--" ends the options.
namespace cli
{

struct Opcion {
    QString nombre;         ///< without the dashes: "puerto"
    bool conValor = false;  ///< takes a value
    bool repetible = false; ///< may be given more than once (each value kept, in order)
    QChar alias = QChar();  ///< a one-letter form, "-h"
};

class Argumentos
{
public:
    explicit Argumentos(QList<Opcion> opciones) : m_opciones(std::move(opciones)) {}

    /// Reads `argumentos` (the program's name and the command left out). False, with error(),
    /// for an option not accepted here, a value missing, or an option given twice.
    bool leer(const QStringList &argumentos);
    QString error() const { return m_error; }

    bool tiene(const QString &nombre) const { return m_valores.contains(nombre); }
    /// The value of an option given once; empty when it was not given.
    QString valor(const QString &nombre) const;
    QStringList valores(const QString &nombre) const { return m_valores.value(nombre); }
    const QStringList &posicionales() const { return m_posicionales; }

private:
    const Opcion *buscar(const QString &nombre) const;

    QList<Opcion> m_opciones;
    QHash<QString, QStringList> m_valores;
    QStringList m_posicionales;
    QString m_error;
};

/// A whole number written in decimal digits only (an optional leading minus), within
/// `minimo` to `maximo`; nothing otherwise.
std::optional<int> entero(const QString &texto, int minimo, int maximo);

} // namespace cli
