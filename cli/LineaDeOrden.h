#pragma once

#include "cli/Pedido.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// What the commands share: reading a command's line and telling what is wrong with it.
namespace cli
{

/// Every line of `texto` on the standard error, after the program's name.
void error(const QString &texto);

/// A wrong command line: the error, and where the help is (the command's, or the program's
/// when `orden` is empty). Gives the exit status, Invalido.
int errorDeUso(const QString &orden, const QString &texto);

/// One command's line, read by QCommandLineParser: options of the form --name, --name VALUE or
/// --name=VALUE (and -h for --help), in any order among the positional arguments; "--" ends
/// the options. Every command takes --carpeta and -h, --help besides its own.
class LineaDeOrden
{
public:
    /// `opciones`: the command's own, with a value name when they take a value; `repetibles`:
    /// the names of those that may be given more than once (each value kept, in order).
    LineaDeOrden(QString orden, const QList<QCommandLineOption> &opciones,
                 QStringList repetibles = {});

    /// Reads `argumentos` (the program's name and the command left out). The exit status when
    /// the command ends here: the line is wrong (told already) or help was asked for (shown
    /// already); nothing when the command goes on.
    std::optional<int> leer(const QStringList &argumentos);

    const QString &orden() const { return m_orden; }
    bool tiene(const QString &nombre) const { return m_parser.isSet(nombre); }
    /// The value of an option given once; empty when it was not given.
    QString valor(const QString &nombre) const { return m_parser.value(nombre); }
    QStringList valores(const QString &nombre) const { return m_parser.values(nombre); }
    QStringList posicionales() const { return m_parser.positionalArguments(); }
    /// The positional arguments when there are `cuantos`; nothing when there are fewer (told
    /// with `faltan`) or more (told with the first one too many).
    std::optional<QStringList> posicionales(qsizetype cuantos, const QString &faltan) const;
    /// The working folder, that of --carpeta or the current one.
    Carpeta carpeta() const;

    /// A wrong line, told for this command. Gives Invalido.
    int errorDeUso(const QString &texto) const { return cli::errorDeUso(m_orden, texto); }
    /// The number given to option `nombre`, from `minimo` to `maximo`, or `omision` when the
    /// option is not given; nothing when the number is wrong (told already).
    std::optional<int> numero(const QString &nombre, int minimo, int maximo, int omision) const;

private:
    QString primerError(const QStringList &argumentos) const;
    const QCommandLineOption *buscar(const QString &nombre, bool larga) const;

    QString m_orden;
    QList<QCommandLineOption> m_opciones;
    QStringList m_repetibles;
    QCommandLineParser m_parser;
};

/// The numbers of the --puerto options (COM numbers, from 1 to 255), each once; nothing when
/// one is wrong or given twice, or when none is given (told with `falta`).
std::optional<QList<int>> numerosDePuerto(const LineaDeOrden &linea, const QString &falta);

} // namespace cli
