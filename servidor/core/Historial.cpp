/*
 * Appends recordings as one compact JSON object per line to servidor/historial.jsonl under the
 * working folder, and reads them back newest first. Before appending, anotar renames the file to
 * historial.1.jsonl when the new line would take it past m_limite, then appends through a raw
 * descriptor opened with O_APPEND. ultimas and ultimaDe both read through recorrer. recorrer reads
 * the current file and then the rotated one, each reversed. It skips blank lines, non-objects and
 * anything Anotacion::leer rejects, and stops as soon as its callback returns true.
 */
#include "servidor/core/Historial.h"

#include "servidor/core/Dispositivos.h"
#include "shared/core/Archivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace servidor
{

namespace
{

const QString kSubcarpeta = QStringLiteral("servidor");
const QString kArchivo = QStringLiteral("historial.jsonl");
const QString kAnterior = QStringLiteral("historial.1.jsonl");

const QString kCuando = QStringLiteral("cuando");
const QString kInicio = QStringLiteral("inicio");
const QString kPuerto = QStringLiteral("puerto");
const QString kMensaje = QStringLiteral("mensaje");
const QString kDesenlace = QStringLiteral("desenlace");
const QString kCausa = QStringLiteral("causa");
const QString kQuien = QStringLiteral("quien");

QString fecha(const QDateTime &momento)
{
    // An invalid instant is written as an empty string, which leer turns back into an invalid
    // QDateTime.
    return momento.isValid() ? momento.toUTC().toString(Qt::ISODate) : QString();
}

// The lines of a file of the history, the newest first, read whole (it is at most about the
// limit long).
QList<QByteArray> lineasDesdeElFinal(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A file ending in '\n' splits with an empty last element; reversed, it comes first and
    // recorrer skips it as blank. A missing file gives an empty list, so a history not yet rotated
    // just has no older lines.
    QList<QByteArray> lineas = f.readAll().split('\n');
    std::reverse(lineas.begin(), lineas.end());
    return lineas;
}

// The readable entries of both files, the newest first, until `basta` says so.
template <typename Basta> void recorrer(const QString &carpeta, Basta basta)
{
    // The current file comes first because every line in it is newer than those of the rotated
    // one.
    for (const QString &nombre : {kArchivo, kAnterior}) {
        for (const QByteArray &linea : lineasDesdeElFinal(QDir(carpeta).filePath(nombre))) {
            if (linea.trimmed().isEmpty())
                continue;
            const QJsonDocument doc = QJsonDocument::fromJson(linea);
            if (!doc.isObject())
                continue;
            // A true from basta leaves both loops at once.
            if (const auto a = Anotacion::leer(doc.object()); a && basta(*a))
                return;
        }
    }
}

QString motivoSistema(int numero)
{
    return QString::fromLocal8Bit(std::strerror(numero));
}

} // namespace

QJsonObject Anotacion::json() const
{
    return QJsonObject{{kCuando, fecha(cuando)}, {kInicio, fecha(inicio)}, {kPuerto, puerto},
                       {kMensaje, mensaje},      {kDesenlace, desenlace},  {kCausa, causa},
                       {kQuien, quien}};
}

std::optional<Anotacion> Anotacion::leer(const QJsonObject &o)
{
    Anotacion a;
    // Only cuando is required; an absent or unreadable inicio stays an invalid QDateTime and the
    // entry is still accepted.
    a.cuando = QDateTime::fromString(o.value(kCuando).toString(), Qt::ISODate).toUTC();
    const QJsonValue inicio = o.value(kInicio);
    a.inicio = QDateTime::fromString(inicio.toString(), Qt::ISODate).toUTC();
    const QJsonValue puerto = o.value(kPuerto);
    // The port must be a JSON number holding a whole value of at least 1. For 3.5, toInt() gives
    // 0, which differs from 3.5, so the line is rejected; values outside int also give 0 and are
    // rejected.
    if (!a.cuando.isValid() || !puerto.isDouble() || puerto.toDouble() != puerto.toInt() ||
        puerto.toInt() < 1)
        return std::nullopt;
    a.puerto = puerto.toInt();
    // Each text field may be absent, which reads as an empty string, but a present non-string such
    // as a number rejects the whole line.
    for (const auto &[clave, campo] :
         {std::pair{kMensaje, &a.mensaje}, std::pair{kDesenlace, &a.desenlace},
          std::pair{kCausa, &a.causa}, std::pair{kQuien, &a.quien}}) {
        const QJsonValue v = o.value(clave);
        if (!v.isUndefined() && !v.isString())
            return std::nullopt;
        *campo = v.toString();
    }
    return a;
}

// The folder is made absolute here, so a later change of the process's current directory does not
// move the history.
Historial::Historial(const QString &carpetaTrabajo)
    : m_carpeta(QDir(QDir(carpetaTrabajo).absolutePath()).filePath(kSubcarpeta))
{
}

QString Historial::ruta() const
{
    return QDir(m_carpeta).filePath(kArchivo);
}

bool Historial::anotar(const Anotacion &a, QString *error)
{
    const auto fallo = [&](const QString &motivo) {
        if (error)
            *error = motivo;
        return false;
    };
    if (!crearCarpetaPrivada(m_carpeta))
        return fallo(QStringLiteral("No se pudo crear la carpeta %1.")
                         .arg(QDir::toNativeSeparators(m_carpeta)));
    const QString archivo = ruta();
    // Compact output keeps the object on a single line, which the line-by-line reading depends on.
    QByteArray linea = QJsonDocument(a.json()).toJson(QJsonDocument::Compact) + '\n';
    const QFileInfo info(archivo);
    // Example with the 1 MiB limit: a 1048500-byte file plus a 100-byte line makes 1048600, which
    // is more than 1048576, so the file rotates first. An empty or missing file never rotates, so
    // a single line longer than the limit is still written.
    if (info.exists() && info.size() > 0 && info.size() + linea.size() > m_limite) {
        const QByteArray anterior = shared::nombreNativo(QDir(m_carpeta).filePath(kAnterior));
        // rename() replaces the older file in one step.
        if (::rename(shared::nombreNativo(archivo).constData(), anterior.constData()) != 0)
            return fallo(QStringLiteral("No se pudo rotar %1: %2.")
                             .arg(QDir::toNativeSeparators(archivo), motivoSistema(errno)));
    }
    // O_APPEND puts every write at the current end of the file; O_CREAT makes a fresh file after
    // rotation, readable and writable by the owner only.
    const int fd = ::open(shared::nombreNativo(archivo).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return fallo(QStringLiteral("No se pudo abrir %1: %2.")
                         .arg(QDir::toNativeSeparators(archivo), motivoSistema(errno)));
    // A line left without its end (the computer went off while writing it) is ended first, so
    // that only that line is lost and not this one too.
    struct stat estado {
    };
    // Only the last byte of the existing file is read to decide whether a newline must go first.
    if (::fstat(fd, &estado) == 0 && estado.st_size > 0) {
        char ultimo = '\n';
        if (::pread(fd, &ultimo, 1, estado.st_size - 1) == 1 && ultimo != '\n')
            linea.prepend('\n');
    }
    ssize_t escrito = -1;
    // A write interrupted by a signal before writing anything is retried.
    do {
        escrito = ::write(fd, linea.constData(), size_t(linea.size()));
    } while (escrito < 0 && errno == EINTR);
    // errno is kept before close(), which may change it.
    const int numero = errno;
    ::close(fd);
    // A short write counts as a failure too, reported in words rather than with the system's
    // message.
    if (escrito != linea.size())
        return fallo(QStringLiteral("No se pudo escribir en %1: %2.")
                         .arg(QDir::toNativeSeparators(archivo),
                              escrito < 0 ? motivoSistema(numero)
                                          : QStringLiteral("se escribió solo una parte")));
    return true;
}

QList<Anotacion> Historial::ultimas(int cuantas) const
{
    QList<Anotacion> lista;
    // Zero or a negative count returns an empty list without opening either file.
    if (cuantas <= 0)
        return lista;
    recorrer(m_carpeta, [&](const Anotacion &a) {
        lista << a;
        // Collection stops as soon as `cuantas` entries are held, so older lines are not parsed.
        return lista.size() >= cuantas;
    });
    return lista;
}

std::optional<Anotacion> Historial::ultimaDe(int puerto) const
{
    std::optional<Anotacion> ultima;
    recorrer(m_carpeta, [&](const Anotacion &a) {
        if (a.puerto == puerto)
            ultima = a;
        // The first match is the newest, so the walk stops there; with no match both files are
        // read whole and nothing is returned.
        return ultima.has_value();
    });
    return ultima;
}

} // namespace servidor
