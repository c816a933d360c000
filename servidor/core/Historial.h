#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

/// The history of every recording `cartel servir` makes, one JSON object per line in
/// servidor/historial.jsonl of the working folder, the oldest first. When the file passes
/// `LimiteBytes` it becomes historial.1.jsonl (replacing the one before) and a new file begins,
/// so at most about twice the limit is ever kept.
namespace servidor
{

/// One recording into one sign.
struct Anotacion {
    QDateTime cuando;  ///< when it ended (UTC)
    QDateTime inicio;  ///< when it began (UTC)
    int puerto = 0;    ///< the COM number
    QString mensaje;   ///< what was recorded, in a few words: "desayuno.fmg", "turnero, estilo 1"
    QString desenlace; ///< as the recordings' summary names it: "sin-errores", "puerto-ocupado"...
    QString causa;     ///< the outcome in words; empty when it recorded without errors
    QString quien;     ///< the device's name, "programación", or "flota"
    bool operator==(const Anotacion &) const = default;

    QJsonObject json() const; ///< instants in UTC ISO 8601, to the second
    static std::optional<Anotacion> leer(const QJsonObject &o);
};

class Historial
{
public:
    explicit Historial(const QString &carpetaTrabajo);

    /// Adds `a` at the end, rotating first when the file is full. False (with the reason in
    /// `error`) when it could not be written; nothing else is lost then.
    bool anotar(const Anotacion &a, QString *error = nullptr);
    /// The last `cuantas` recordings, the newest first, from both files; lines that cannot be
    /// read are passed over.
    QList<Anotacion> ultimas(int cuantas) const;
    /// The last recording into sign `puerto`, if any is kept.
    std::optional<Anotacion> ultimaDe(int puerto) const;

    QString ruta() const; ///< historial.jsonl, absolute

    static constexpr qint64 LimiteBytes = 1024 * 1024;
    void setLimite(qint64 bytes) { m_limite = bytes; } ///< for tests

private:
    QString m_carpeta;
    qint64 m_limite = LimiteBytes;
};

} // namespace servidor
