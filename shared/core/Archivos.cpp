#include "shared/core/Archivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace shared
{

bool esNombreSimple(const QString &nombre)
{
    return !nombre.isEmpty() && nombre != QLatin1String(".") && nombre != QLatin1String("..") &&
           !nombre.contains(QLatin1Char('/')) && !nombre.contains(QLatin1Char('\\')) &&
           !nombre.contains(QChar(0));
}

// Reading ------------------------------------------------------------------------------------

QString motivoLectura(FalloLectura fallo)
{
    switch (fallo) {
    case FalloLectura::Ninguno:
        break;
    case FalloLectura::NoExiste:
        return QStringLiteral("no existe");
    case FalloLectura::EsCarpeta:
        return QStringLiteral("es una carpeta, no un archivo");
    case FalloLectura::NoEsArchivo:
        return QStringLiteral("no es un archivo común (es un dispositivo, una tubería o algo "
                              "parecido)");
    case FalloLectura::Grande:
        return QStringLiteral("es demasiado grande");
    case FalloLectura::Ilegible:
        return QStringLiteral("no se puede leer (verifique sus permisos)");
    case FalloLectura::Malformado:
        return QStringLiteral("no tiene el formato adecuado");
    }
    return {};
}

namespace
{

/// Opens the regular file at `ruta` for reading into `file`; `tamano` is its size then. What is
/// not a regular file is refused from its status, before it is opened: opening a named pipe
/// waits for a writer, and opening a device can act on it.
FalloLectura abrir(const QString &ruta, QFile &file, qint64 &tamano)
{
    if (ruta.isEmpty() || ruta.contains(QChar(0)))
        return FalloLectura::NoExiste;
#ifdef Q_OS_UNIX
    const QByteArray nativo = QFile::encodeName(ruta);
    struct stat estado = {};
    if (::stat(nativo.constData(), &estado) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FalloLectura::NoExiste
                                                   : FalloLectura::Ilegible;
    if (S_ISDIR(estado.st_mode))
        return FalloLectura::EsCarpeta;
    if (!S_ISREG(estado.st_mode))
        return FalloLectura::NoEsArchivo;
    // Not waiting even if a pipe took the name's place since: what was opened is looked at.
    const int fd = ::open(nativo.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? FalloLectura::NoExiste : FalloLectura::Ilegible;
    if (::fstat(fd, &estado) != 0 || !S_ISREG(estado.st_mode)) {
        ::close(fd);
        return S_ISDIR(estado.st_mode) ? FalloLectura::EsCarpeta : FalloLectura::NoEsArchivo;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FalloLectura::Ilegible;
    }
    tamano = qint64(estado.st_size);
#else
    const QFileInfo info(ruta);
    if (!info.exists())
        return FalloLectura::NoExiste;
    if (info.isDir())
        return FalloLectura::EsCarpeta;
    if (!info.isFile())
        return FalloLectura::NoEsArchivo;
    file.setFileName(ruta);
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return FalloLectura::Ilegible;
    tamano = file.size();
#endif
    return FalloLectura::Ninguno;
}

std::optional<QByteArray> leer(const QString &ruta, qint64 limite, bool entero, FalloLectura *fallo)
{
    const auto falla = [fallo](FalloLectura motivo) -> std::optional<QByteArray> {
        if (fallo)
            *fallo = motivo;
        return std::nullopt;
    };
    QFile file;
    qint64 tamano = 0;
    if (const FalloLectura abierto = abrir(ruta, file, tamano); abierto != FalloLectura::Ninguno)
        return falla(abierto);
    if (entero && tamano > limite)
        return falla(FalloLectura::Grande);
    // A file that grows while it is read is still read no further than the limit (one byte
    // more tells that it went past it). What the file holds is asked for first, so that no
    // buffer of the limit's size is reserved for a small file.
    const qint64 tope = entero ? limite + 1 : limite;
    QByteArray bytes = limite < 0 ? file.readAll() : file.read(std::min(tope, tamano + 1));
    if (limite >= 0 && bytes.size() == tamano + 1 && bytes.size() < tope)
        bytes += file.read(tope - bytes.size());
    if (file.error() != QFileDevice::NoError)
        return falla(FalloLectura::Ilegible);
    if (entero && bytes.size() > limite)
        return falla(FalloLectura::Grande);
    if (fallo)
        *fallo = FalloLectura::Ninguno;
    return bytes;
}

} // namespace

FalloLectura probarLectura(const QString &ruta)
{
    QFile file;
    qint64 tamano = 0;
    return abrir(ruta, file, tamano);
}

std::optional<QByteArray> leerArchivo(const QString &ruta, qint64 limite, FalloLectura *fallo)
{
    return leer(ruta, limite, false, fallo);
}

std::optional<QByteArray> leerArchivoEntero(const QString &ruta, qint64 maximo, FalloLectura *fallo)
{
    return leer(ruta, std::max<qint64>(maximo, 0), true, fallo);
}

// Writing ------------------------------------------------------------------------------------

FalloEscritura permisoEscritura(const QString &ruta)
{
    const QFileInfo info(ruta);
    QStringList carpetas{info.absolutePath()};
    if (info.exists() || info.isSymLink()) {
        if (!info.isFile())
            return FalloEscritura::NoEsArchivo;
        if (!(info.permissions() & QFileDevice::WriteOwner))
            return FalloEscritura::SoloLectura;
        // The file is replaced where it really is.
        const QString real = QFileInfo(info.canonicalFilePath()).absolutePath();
        if (real != carpetas.first())
            carpetas << real;
    }
    for (const QString &carpeta : std::as_const(carpetas)) {
        const QFileInfo folder(carpeta);
        if (!folder.isDir())
            return FalloEscritura::SinCarpeta;
        if (!(folder.permissions() & QFileDevice::WriteOwner))
            return FalloEscritura::CarpetaSoloLectura;
    }
    return FalloEscritura::Ninguno;
}

bool esSoloLectura(FalloEscritura fallo)
{
    return fallo == FalloEscritura::CarpetaSoloLectura || fallo == FalloEscritura::SoloLectura;
}

QString motivoEscritura(FalloEscritura fallo)
{
    switch (fallo) {
    case FalloEscritura::Ninguno:
    case FalloEscritura::Ilegible:
    case FalloEscritura::NoSeEscribio:
    case FalloEscritura::NoSeCodifica:
    case FalloEscritura::Lleno:
        break;
    case FalloEscritura::SinCarpeta:
        return QStringLiteral("su carpeta no existe");
    case FalloEscritura::CarpetaSoloLectura:
        return QStringLiteral("su carpeta es de solo lectura");
    case FalloEscritura::NoEsArchivo:
        return QStringLiteral("no es un archivo común (es una carpeta, un dispositivo o algo "
                              "parecido)");
    case FalloEscritura::SoloLectura:
        return QStringLiteral("el archivo es de solo lectura");
    }
    return {};
}

QString conMotivo(const QString &motivo)
{
    return motivo.isEmpty() ? QStringLiteral(".")
                            : QStringLiteral(": ") + motivo + QLatin1Char('.');
}

namespace
{

const QString kLleno = QStringLiteral("el disco está lleno o se superó el tamaño permitido");

bool sinLugar(int numero)
{
    return numero == ENOSPC || numero == EFBIG
#ifdef EDQUOT
           || numero == EDQUOT
#endif
        ;
}

/// Why the temporary file that takes `ruta`'s place could not be made.
QString motivoApertura(const QString &ruta, int numero)
{
    const QFileInfo info(ruta);
    if (info.isDir())
        return motivoEscritura(FalloEscritura::NoEsArchivo);
    if (!info.absoluteDir().exists())
        return motivoEscritura(FalloEscritura::SinCarpeta);
    if (sinLugar(numero))
        return kLleno;
    if (numero == EROFS)
        return QStringLiteral("el disco es de solo lectura");
    if (info.exists() && !info.isWritable())
        return motivoEscritura(FalloEscritura::SoloLectura);
    return QStringLiteral("no se puede crear un archivo en su carpeta (verifique sus permisos)");
}

/// Why writing the content failed.
QString motivoEscribir(const QSaveFile &file, int numero)
{
    if (file.error() == QFileDevice::ResourceError || sinLugar(numero))
        return kLleno;
    if (file.error() == QFileDevice::NoError)
        return QStringLiteral("no se pudo preparar su contenido");
    return QStringLiteral("falló la escritura en el disco");
}

/// Writes out whatever the file still holds in memory; false, with `numero` the system's
/// error, when the disk does not take it all.
bool vaciar(QSaveFile &file, int &numero)
{
    // QSaveFile::commit() flushes as it closes, but (Qt 6.4) does not look at the result: a
    // full disk or a size limit there would leave a short file in the old one's place.
    for (int vuelta = 0; file.bytesToWrite() > 0 && vuelta < 1000; ++vuelta) {
        errno = 0;
        if (!file.flush()) {
            numero = errno;
            return false;
        }
    }
    if (file.bytesToWrite() > 0 || file.error() != QFileDevice::NoError)
        return false;
#ifdef Q_OS_UNIX
    // Some file systems tell only now that the data has no room.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        numero = errno;
        return false;
    }
#endif
    return true;
}

} // namespace

bool guardarArchivo(const QString &ruta, const std::function<bool(QIODevice &)> &escribir,
                    QString *error)
{
    QSaveFile file(ruta);
    QString motivo;
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        motivo = motivoApertura(ruta, errno);
    } else {
        int numero = 0;
        errno = 0;
        const bool escrito = escribir(file);
        if (!escrito)
            numero = errno;
        if (escrito && vaciar(file, numero)) {
            if (file.commit())
                return true;
            motivo = QStringLiteral("no se pudo poner el archivo nuevo en lugar del anterior");
        } else {
            motivo = motivoEscribir(file, numero);
            file.cancelWriting();
        }
    }
    if (error)
        *error = motivo;
    return false;
}

bool guardarArchivo(const QString &ruta, const QByteArray &contenido, QString *error)
{
    return guardarArchivo(
        ruta, [&contenido](QIODevice &d) { return d.write(contenido) == contenido.size(); }, error);
}

} // namespace shared
