#include "shared/core/Archivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shared
{

bool esNombreSimple(const QString &nombre)
{
    return !nombre.isEmpty() && nombre != QLatin1String(".") && nombre != QLatin1String("..") &&
           !nombre.contains(QLatin1Char('/')) && !nombre.contains(QLatin1Char('\\')) &&
           !nombre.contains(QChar(0));
}

// Names --------------------------------------------------------------------------------------

namespace
{

/// The first of the lone surrogates that stand for the bytes 0x80 to 0xFF of a name.
constexpr char16_t PrimerByteSuelto = 0xDC80;

/// How many bytes the valid UTF-8 sequence at `p` (of `n` bytes) takes; 0 when none begins
/// there.
int largoUtf8(const unsigned char *p, qsizetype n)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int largo = 0;
    char32_t minimo = 0;
    char32_t valor = 0;
    if ((c & 0xE0) == 0xC0)
        largo = 2, minimo = 0x80, valor = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        largo = 3, minimo = 0x800, valor = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        largo = 4, minimo = 0x10000, valor = c & 0x07;
    else
        return 0;
    if (n < largo)
        return 0;
    for (int i = 1; i < largo; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        valor = valor << 6 | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and what lies past Unicode are not UTF-8.
    if (valor < minimo || valor > 0x10FFFF || (valor >= 0xD800 && valor <= 0xDFFF))
        return 0;
    return largo;
}

bool esByteSuelto(QChar c)
{
    return c.unicode() >= PrimerByteSuelto && c.unicode() <= PrimerByteSuelto + 0x7F;
}

/// Whether the character at `i` is a byte kept by nombreDeBytes(): a lone low surrogate of
/// their range, not the second half of a pair.
bool esByteSuelto(const QString &nombre, qsizetype i)
{
    return esByteSuelto(nombre[i]) && (i == 0 || !nombre[i - 1].isHighSurrogate());
}

} // namespace

QString nombreDeBytes(const QByteArray &bytes)
{
    QString nombre;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    qsizetype i = 0;
    while (i < bytes.size()) {
        qsizetype j = i;
        while (j < bytes.size()) {
            const int largo = largoUtf8(p + j, bytes.size() - j);
            if (largo == 0)
                break;
            j += largo;
        }
        nombre += QString::fromUtf8(bytes.constData() + i, j - i);
        if (j < bytes.size())
            nombre += QChar(char16_t(PrimerByteSuelto + (p[j] - 0x80)));
        i = j + 1;
    }
    return nombre;
}

QByteArray nombreNativo(const QString &nombre)
{
    QByteArray bytes;
    qsizetype desde = 0;
    for (qsizetype i = 0; i < nombre.size(); ++i) {
        if (!esByteSuelto(nombre, i))
            continue;
        bytes += QStringView(nombre).mid(desde, i - desde).toUtf8();
        bytes += char(0x80 + (nombre[i].unicode() - PrimerByteSuelto));
        desde = i + 1;
    }
    return bytes + QStringView(nombre).mid(desde).toUtf8();
}

QString nombreVisible(const QString &nombre)
{
    QString visible = nombre;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (esByteSuelto(nombre, i))
            visible[i] = QChar::ReplacementCharacter;
    }
    return visible;
}

QString rutaAbsoluta(const QString &ruta)
{
    return QDir::cleanPath(
        QDir::isAbsolutePath(ruta) ? ruta : QDir::currentPath() + QLatin1Char('/') + ruta);
}

bool esCarpeta(const QString &ruta)
{
    struct stat estado = {};
    return ::stat(nombreNativo(ruta).constData(), &estado) == 0 && S_ISDIR(estado.st_mode);
}

bool hayAlgo(const QString &ruta)
{
    struct stat estado = {};
    return ::lstat(nombreNativo(ruta).constData(), &estado) == 0;
}

void ignorarLimiteDeTamano()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

// Reading ------------------------------------------------------------------------------------

namespace
{

const QString kCiclo =
    QStringLiteral("es un enlace que no lleva a ningún archivo: forma un ciclo de enlaces");

} // namespace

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
    case FalloLectura::Ciclo:
        return kCiclo;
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
    const QByteArray nativo = nombreNativo(ruta);
    const auto porError = [](int numero) {
        return numero == ENOENT || numero == ENOTDIR ? FalloLectura::NoExiste
               : numero == ELOOP                     ? FalloLectura::Ciclo
                                                     : FalloLectura::Ilegible;
    };
    struct stat estado = {};
    if (::stat(nativo.constData(), &estado) != 0)
        return porError(errno);
    if (S_ISDIR(estado.st_mode))
        return FalloLectura::EsCarpeta;
    if (!S_ISREG(estado.st_mode))
        return FalloLectura::NoEsArchivo;
    // Not waiting even if a pipe took the name's place since: what was opened is looked at.
    const int fd = ::open(nativo.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return porError(errno);
    if (::fstat(fd, &estado) != 0 || !S_ISREG(estado.st_mode)) {
        ::close(fd);
        return S_ISDIR(estado.st_mode) ? FalloLectura::EsCarpeta : FalloLectura::NoEsArchivo;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FalloLectura::Ilegible;
    }
    tamano = qint64(estado.st_size);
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

namespace
{

/// The folder part of a name's bytes, "." when it has none.
QByteArray carpetaDe(const QByteArray &nativo)
{
    const qsizetype barra = nativo.lastIndexOf('/');
    return barra < 0 ? QByteArray(".") : barra == 0 ? QByteArray("/") : nativo.left(barra);
}

/// The file a link at `nativo` leads to, its links followed; empty, with errno, when it leads
/// nowhere.
QByteArray real(const QByteArray &nativo)
{
    const std::unique_ptr<char, decltype(&std::free)> ruta(::realpath(nativo.constData(), nullptr),
                                                           &std::free);
    return ruta ? QByteArray(ruta.get()) : QByteArray();
}

/// What a link that leads nowhere is, from realpath's errno.
FalloEscritura enlaceSinDestino(int numero)
{
    return numero == ELOOP    ? FalloEscritura::Ciclo
           : numero == ENOENT ? FalloEscritura::EnlaceRoto
                              : FalloEscritura::NoEsArchivo;
}

} // namespace

FalloEscritura permisoEscritura(const QString &ruta)
{
    const QByteArray nativo = nombreNativo(ruta);
    if (nativo.isEmpty() || nativo.contains('\0'))
        return FalloEscritura::NoEsArchivo;
    QList<QByteArray> carpetas{carpetaDe(nativo)};
    struct stat estado = {};
    if (::lstat(nativo.constData(), &estado) == 0) {
        if (S_ISLNK(estado.st_mode)) {
            // The file is replaced where it really is.
            errno = 0;
            const QByteArray destino = real(nativo);
            if (destino.isEmpty())
                return enlaceSinDestino(errno);
            carpetas << carpetaDe(destino);
            if (::stat(destino.constData(), &estado) != 0)
                return FalloEscritura::EnlaceRoto;
        }
        if (!S_ISREG(estado.st_mode))
            return FalloEscritura::NoEsArchivo;
        if (!(estado.st_mode & S_IWUSR))
            return FalloEscritura::SoloLectura;
    } else if (errno == ELOOP) {
        return FalloEscritura::Ciclo;
    }
    for (const QByteArray &carpeta : std::as_const(carpetas)) {
        if (::stat(carpeta.constData(), &estado) != 0 || !S_ISDIR(estado.st_mode))
            return FalloEscritura::SinCarpeta;
        if (!(estado.st_mode & S_IWUSR))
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
    case FalloEscritura::EnlaceRoto:
        return QStringLiteral("es un enlace a un archivo que no existe");
    case FalloEscritura::Ciclo:
        return kCiclo;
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

} // namespace

QString motivoApertura(int numero)
{
    if (sinLugar(numero))
        return kLleno;
    if (numero == EROFS)
        return QStringLiteral("el disco es de solo lectura");
    return QStringLiteral("no se puede crear un archivo en su carpeta (verifique sus permisos)");
}

QString motivoDeFalla(const QFileDevice &file, int numero)
{
    if (file.error() == QFileDevice::ResourceError || sinLugar(numero))
        return kLleno;
    if (file.error() == QFileDevice::NoError)
        return QStringLiteral("no se pudo preparar su contenido");
    return QStringLiteral("falló la escritura en el disco");
}

namespace
{

/// Writes out whatever the file still holds in memory and syncs it; false, with `numero` the
/// system's error, when the disk does not take it all.
bool vaciar(QFileDevice &file, int &numero)
{
    for (int vuelta = 0; file.bytesToWrite() > 0 && vuelta < 1000; ++vuelta) {
        errno = 0;
        if (!file.flush()) {
            numero = errno;
            return false;
        }
    }
    if (file.bytesToWrite() > 0 || file.error() != QFileDevice::NoError)
        return false;
    // Some file systems tell only now that the data has no room.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        numero = errno;
        return false;
    }
    return true;
}

/// A name for the temporary file beside `destino` that is not taken, opened new; -1 with errno
/// when none could be made.
int abrirTemporal(const QByteArray &destino, QByteArray &temporal, mode_t modo)
{
    const QByteArray carpeta = carpetaDe(destino);
    // Hidden, and short enough for any folder's names.
    const QByteArray base = destino.mid(destino.lastIndexOf('/') + 1).left(100);
    for (int intento = 0; intento < 100; ++intento) {
        temporal = carpeta + "/." + base + '.' +
                   QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd =
            ::open(temporal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, modo);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

/// The save of guardarArchivo; false with the reason in `motivo`.
bool reemplazar(const QString &ruta, const std::function<bool(QIODevice &)> &escribir,
                QString &motivo)
{
    if (const FalloEscritura permiso = permisoEscritura(ruta); permiso != FalloEscritura::Ninguno) {
        motivo = motivoEscritura(permiso);
        return false;
    }
    QByteArray destino = nombreNativo(ruta);
    struct stat anterior = {};
    if (::lstat(destino.constData(), &anterior) == 0 && S_ISLNK(anterior.st_mode))
        destino = real(destino);
    const bool existe = !destino.isEmpty() && ::stat(destino.constData(), &anterior) == 0;
    if (destino.isEmpty()) {
        motivo = motivoEscritura(FalloEscritura::EnlaceRoto);
        return false;
    }
    // The file's own write permission for the process, as for writing it in place.
    if (existe && ::access(destino.constData(), W_OK) != 0 && errno == EACCES) {
        motivo = motivoEscritura(FalloEscritura::SoloLectura);
        return false;
    }

    QByteArray temporal;
    // A new file gets the mode the process gives new files.
    const int fd = abrirTemporal(destino, temporal, existe ? S_IRUSR | S_IWUSR : 0666);
    if (fd < 0) {
        motivo = motivoApertura(errno);
        return false;
    }
    QFile file;
    bool hecho = false;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        motivo = motivoApertura(errno);
    } else {
        int numero = 0;
        errno = 0;
        const bool escrito = escribir(file);
        if (!escrito)
            numero = errno;
        if (!escrito || !vaciar(file, numero)) {
            motivo = motivoDeFalla(file, numero);
        } else {
            // The owner first: a change of owner clears the set-id bits, which the mode puts
            // back. Only a privileged process may give the file to another user; otherwise
            // the file is the process's, with the old mode.
            if (existe) {
                if (::fchown(fd, anterior.st_uid, anterior.st_gid) != 0)
                    (void)::fchown(fd, uid_t(-1), anterior.st_gid);
                (void)::fchmod(fd, anterior.st_mode & 07777);
            }
            hecho = true;
        }
        file.close();
    }
    if (::close(fd) != 0 && hecho) {
        motivo = sinLugar(errno) ? kLleno : QStringLiteral("falló la escritura en el disco");
        hecho = false;
    }
    if (hecho && ::rename(temporal.constData(), destino.constData()) == 0)
        return true;
    if (hecho)
        motivo = QStringLiteral("no se pudo poner el archivo nuevo en lugar del anterior");
    ::unlink(temporal.constData());
    return false;
}

} // namespace

bool guardarArchivo(const QString &ruta, const std::function<bool(QIODevice &)> &escribir,
                    QString *error)
{
    QString motivo;
    if (reemplazar(ruta, escribir, motivo))
        return true;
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
