/*
 * Keeps the devices allowed to use the server, and at most one pending pairing code, in two JSON
 * files under the working folder's "servidor" subfolder; tokens and codes are stored only as
 * SHA-256 hex hashes. Each change goes through `modificar`: it creates the owner-only folder,
 * takes an exclusive `flock` on `.cerrojo`, rereads both files, applies the change to that copy
 * and writes only the files whose content changed, so processes sharing the folder see each
 * other's work. `cargar` reads under the same lock into `m_estado`, and `vigilar` and `recargar`
 * watch the paths, reload and emit `cambiados` when the state differs. `emparejar` checks a code
 * against the pending hash, adds a device with a random token, and makes addresses that send wrong
 * codes wait longer and longer.
 */
#include "servidor/core/Dispositivos.h"

#include "shared/core/Archivos.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace servidor
{

namespace
{

const QString kSubcarpeta = QStringLiteral("servidor");
const QString kArchivoDispositivos = QStringLiteral("dispositivos.json");
const QString kArchivoEmparejamiento = QStringLiteral("emparejamiento.json");
const QString kCerrojo = QStringLiteral(".cerrojo");

// The name limit counts code points (see `toUcs4` below); the size cap applies to both files when
// read.
constexpr qsizetype LargoNombre = 60;
constexpr qint64 TamanoMaximo = 4 * 1024 * 1024;
// Characters a code is made of: no 0/O, 1/I/L, which read alike.
constexpr char kAlfabeto[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
// Eight characters, handed out as "XXXX-XXXX".
constexpr qsizetype LargoCodigo = 8;

// 64 lowercase hex characters, the only form `esHashHex` accepts from the files.
QByteArray hashHex(QByteArrayView datos)
{
    return QCryptographicHash::hash(datos, QCryptographicHash::Sha256).toHex();
}

// Whether two hashes are equal, in a time that does not depend on where they differ.
bool mismoHash(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // The XORs of all bytes are ORed together with no early exit; the result is zero only when
    // every byte matches.
    unsigned char diferencia = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diferencia |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferencia == 0;
}

// A code as it is compared: capitals, without dashes and spaces.
QByteArray codigoNormal(const QString &codigo)
{
    // "abcd-efgh" and "ABCD EFGH" both become "ABCDEFGH", so a code matches however it was typed.
    QString limpio = codigo.toUpper();
    limpio.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    return limpio.toUtf8();
}

QString fecha(const QDateTime &momento)
{
    // Dates are stored in UTC with milliseconds; `leerFecha` converts any offset found in a file
    // back to UTC.
    return momento.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> leerFecha(const QJsonValue &valor)
{
    if (!valor.isString())
        return std::nullopt;
    QDateTime momento = QDateTime::fromString(valor.toString(), Qt::ISODateWithMs);
    if (!momento.isValid())
        return std::nullopt;
    return momento.toUTC();
}

bool esHashHex(const QString &texto)
{
    // Exactly 64 characters of 0-9 and a-f; uppercase hex is refused.
    return texto.size() == 64 && std::all_of(texto.cbegin(), texto.cend(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

qsizetype duenos(const QList<Dispositivos::Registro> &registros)
{
    return std::count_if(registros.cbegin(), registros.cend(),
                         [](const auto &r) { return r.dispositivo.rol == Rol::Dueno; });
}

// The exclusive lock of the folder's files, held while it lives.
class Cerrojo
{
public:
    // The file is created owner read/write, close-on-exec. `flock` blocks until no other holder
    // remains and is retried when interrupted by a signal. On any failure the descriptor is -1 and
    // `tomado` is false. Closing it in the destructor releases the lock.
    explicit Cerrojo(const QString &ruta)
        : m_fd(::open(shared::nombreNativo(ruta).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                      S_IRUSR | S_IWUSR))
    {
        if (m_fd < 0)
            return;
        int r = 0;
        while ((r = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (r != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Cerrojo()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Cerrojo(const Cerrojo &) = delete;
    Cerrojo &operator=(const Cerrojo &) = delete;

    bool tomado() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The name a device may take, trimmed; an error (400 or 409) when it may not. `propio`: the
// id of the device being renamed, whose own name is not in the way.
Dispositivos::Cambio revisarNombre(QString &nombre, const QList<Dispositivos::Registro> &registros,
                                   const QString &propio = {})
{
    // Trimmed in place, so callers store the trimmed name.
    nombre = nombre.trimmed();
    Dispositivos::Cambio c;
    if (nombre.isEmpty()) {
        c.error = QStringLiteral("Escriba un nombre para el dispositivo.");
    } else if (nombre.toUcs4().size() > LargoNombre) {
        c.error = QStringLiteral("El nombre del dispositivo tiene más de %1 caracteres.")
                      .arg(LargoNombre);
    } else if (std::any_of(nombre.cbegin(), nombre.cend(), [](QChar ch) {
                   return ch.category() == QChar::Other_Control ||
                          ch.category() == QChar::Separator_Line ||
                          ch.category() == QChar::Separator_Paragraph;
               })) {
        c.error = QStringLiteral(
            "El nombre del dispositivo no puede tener saltos de línea ni tabuladores.");
    }
    if (!c.error.isEmpty()) {
        c.estado = 400;
        return c;
    }
    // Names are unique regardless of case. Excluding `propio` lets a device be renamed to a
    // different case of its own name.
    for (const auto &r : registros) {
        if (r.dispositivo.id != propio &&
            r.dispositivo.nombre.compare(nombre, Qt::CaseInsensitive) == 0) {
            c.estado = 409;
            c.error = QStringLiteral("Ya hay un dispositivo con el nombre \"%1\": elija otro.")
                          .arg(r.dispositivo.nombre);
            return c;
        }
    }
    return c;
}

Dispositivos::Cambio rechazo(int estado, const QString &error)
{
    Dispositivos::Cambio c;
    c.estado = estado;
    c.error = error;
    return c;
}

// Adds device `nombre` to `estado`, with role `rol` or dueño when no device is: its token in
// `token`. An error when the name may not be taken.
Dispositivos::Cambio nuevoDispositivo(Dispositivos::Estado &estado, QString nombre, Rol rol,
                                      const QDateTime &alta, QByteArray &token)
{
    Dispositivos::Cambio c = revisarNombre(nombre, estado.registros);
    if (!c.hecho())
        return c;
    // 256 bits from the system generator, encoded as 43 base64url characters with no padding.
    std::array<quint32, 8> azar;
    QRandomGenerator::system()->fillRange(azar.data(), azar.size());
    const QByteArray crudo(reinterpret_cast<const char *>(azar.data()), sizeof azar);
    token = crudo.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    Dispositivos::Registro r;
    // Ids are "d" plus a counter that only grows, so the id of a removed device is not handed out
    // again.
    r.dispositivo.id = QStringLiteral("d%1").arg(estado.siguiente++);
    r.dispositivo.nombre = nombre;
    // The first device, or any device added while no dueño remains, becomes dueño whatever `rol`
    // asked for.
    r.dispositivo.rol = duenos(estado.registros) == 0 ? Rol::Dueno : rol;
    r.dispositivo.alta = alta;
    // Only the hash is kept; the token itself leaves only through `token`.
    r.hash = hashHex(token);
    estado.registros << r;
    c.dispositivo = r.dispositivo;
    return c;
}

// The devices of dispositivos.json; the reason when it is not laid out as one.
std::optional<Dispositivos::Estado> leerDispositivos(const QByteArray &bytes, QString &motivo)
{
    QJsonParseError fallo;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &fallo);
    if (!doc.isObject()) {
        motivo = QStringLiteral("no es un archivo JSON con la lista de dispositivos");
        return std::nullopt;
    }
    const QJsonObject raiz = doc.object();
    Dispositivos::Estado estado;
    const QJsonValue siguiente = raiz.value(QStringLiteral("siguiente"));
    const QJsonValue lista = raiz.value(QStringLiteral("dispositivos"));
    // `siguiente` must be a number from 1 to 1e9, and `dispositivos` an array.
    if (!lista.isArray() || !siguiente.isDouble() || siguiente.toDouble() < 1 ||
        siguiente.toDouble() > 1e9) {
        motivo = QStringLiteral("no es un archivo JSON con la lista de dispositivos");
        return std::nullopt;
    }
    estado.siguiente = siguiente.toInt();
    int numero = 0;
    for (const QJsonValue &v : lista.toArray()) {
        ++numero;
        const QJsonObject o = v.toObject();
        Dispositivos::Registro r;
        r.dispositivo.id = o.value(QStringLiteral("id")).toString();
        r.dispositivo.nombre = o.value(QStringLiteral("nombre")).toString();
        const std::optional<Rol> rol = leerRol(o.value(QStringLiteral("rol")).toString());
        const QString hash = o.value(QStringLiteral("hashToken")).toString();
        const std::optional<QDateTime> alta = leerFecha(o.value(QStringLiteral("alta")));
        const QJsonValue uso = o.value(QStringLiteral("ultimoUso"));
        const std::optional<QDateTime> ultimoUso = leerFecha(uso);
        const bool repetido =
            std::any_of(estado.registros.cbegin(), estado.registros.cend(),
                        [&](const auto &otro) { return otro.dispositivo.id == r.dispositivo.id; });
        // One bad or repeated entry rejects the whole file, naming its 1-based position. An
        // `ultimoUso` that is not JSON null must hold a valid date.
        if (!v.isObject() || r.dispositivo.id.isEmpty() || repetido ||
            r.dispositivo.nombre.trimmed().isEmpty() || !rol || !esHashHex(hash) || !alta ||
            (!uso.isNull() && !ultimoUso)) {
            motivo = QStringLiteral("el dispositivo %1 de la lista está incompleto o repetido")
                         .arg(numero);
            return std::nullopt;
        }
        r.dispositivo.rol = *rol;
        r.dispositivo.alta = *alta;
        if (ultimoUso)
            r.dispositivo.ultimoUso = *ultimoUso;
        r.hash = hash.toLatin1();
        estado.registros << r;
    }
    return estado;
}

QByteArray escribirDispositivosJson(const Dispositivos::Estado &estado)
{
    QJsonArray lista;
    for (const auto &r : estado.registros) {
        const Dispositivo &d = r.dispositivo;
        lista.append(QJsonObject{
            {QStringLiteral("id"), d.id},
            {QStringLiteral("nombre"), d.nombre},
            {QStringLiteral("rol"), textoRol(d.rol)},
            {QStringLiteral("hashToken"), QString::fromLatin1(r.hash)},
            {QStringLiteral("alta"), fecha(d.alta)},
            {QStringLiteral("ultimoUso"),
             d.ultimoUso.isValid() ? QJsonValue(fecha(d.ultimoUso)) : QJsonValue()},
        });
    }
    // The counter is written with the list, so ids stay unique across restarts.
    return QJsonDocument(QJsonObject{{QStringLiteral("siguiente"), estado.siguiente},
                                     {QStringLiteral("dispositivos"), lista}})
        .toJson(QJsonDocument::Indented);
}

// The pending code of emparejamiento.json (none in an empty object).
std::optional<std::optional<Dispositivos::Pendiente>> leerPendiente(const QByteArray &bytes,
                                                                    QString &motivo)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonObject o = doc.object();
    // The outer optional empty means unreadable; the inner one empty means no code, which is an
    // empty object. Any other object must have exactly three keys.
    if (!doc.isObject() || (!o.isEmpty() && o.size() != 3)) {
        motivo = QStringLiteral("no es un archivo JSON con un código para emparejar");
        return std::nullopt;
    }
    if (o.isEmpty())
        return std::optional<Dispositivos::Pendiente>();
    const QString hash = o.value(QStringLiteral("hashCodigo")).toString();
    const std::optional<QDateTime> vence = leerFecha(o.value(QStringLiteral("vence")));
    const std::optional<Rol> rol = leerRol(o.value(QStringLiteral("rol")).toString());
    if (!esHashHex(hash) || !vence || !rol) {
        motivo = QStringLiteral("no es un archivo JSON con un código para emparejar");
        return std::nullopt;
    }
    return std::optional<Dispositivos::Pendiente>(
        Dispositivos::Pendiente{hash.toLatin1(), *vence, *rol});
}

QByteArray escribirPendienteJson(const std::optional<Dispositivos::Pendiente> &p)
{
    QJsonObject o;
    if (p) {
        o.insert(QStringLiteral("hashCodigo"), QString::fromLatin1(p->hash));
        o.insert(QStringLiteral("vence"), fecha(p->vence));
        o.insert(QStringLiteral("rol"), textoRol(p->rol));
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Writes a file of the folder readable and writable by its owner alone.
bool guardarPrivado(const QString &ruta, const QByteArray &contenido, QString &error)
{
    return shared::guardarArchivo(
        ruta,
        [&contenido](QIODevice &d) {
            // A new file is made with the process's mode: it is narrowed before anything is
            // in it.
            if (auto *f = qobject_cast<QFile *>(&d); f && f->handle() >= 0)
                (void)::fchmod(f->handle(), S_IRUSR | S_IWUSR);
            return d.write(contenido) == contenido.size();
        },
        &error);
}

QString textoEspera(qint64 segundos)
{
    return segundos == 1 ? QStringLiteral("1 segundo")
                         : QStringLiteral("%1 segundos").arg(segundos);
}

} // namespace

QString textoRol(Rol rol)
{
    return rol == Rol::Dueno ? QStringLiteral("dueño") : QStringLiteral("operador");
}

std::optional<Rol> leerRol(const QString &texto)
{
    const QString t = texto.toLower();
    // "dueño" or "dueno", in any case, are accepted; `textoRol` always writes "dueño".
    if (t == QStringLiteral("dueño") || t == QLatin1String("dueno"))
        return Rol::Dueno;
    if (t == QLatin1String("operador"))
        return Rol::Operador;
    return std::nullopt;
}

Dispositivos::Dispositivos(const QString &carpetaTrabajo, QObject *parent)
    : QObject(parent), m_carpeta(QDir(carpetaTrabajo).filePath(kSubcarpeta)),
      m_reloj([] { return QDateTime::currentDateTimeUtc(); })
{
}

Dispositivos::~Dispositivos() = default;

void Dispositivos::setReloj(std::function<QDateTime()> reloj)
{
    m_reloj = std::move(reloj);
}

QString Dispositivos::rutaDispositivos() const
{
    return QDir(m_carpeta).filePath(kArchivoDispositivos);
}

QString Dispositivos::rutaEmparejamiento() const
{
    return QDir(m_carpeta).filePath(kArchivoEmparejamiento);
}

// A missing file means no devices with `siguiente` 1, or no code. When the list is unreadable or
// malformed, `danado` is set and `estado` keeps the registers it came with. A bad pairing file is
// reported but leaves `estado.pendiente` untouched and is not counted as damage.
QStringList Dispositivos::leer(Estado &estado, bool *danadoDispositivos) const
{
    QStringList errores;
    const auto fallo = [&](const QString &nombre, const QString &motivo) {
        errores << QStringLiteral("No se pudo leer %1/%2: %3.").arg(kSubcarpeta, nombre, motivo);
    };
    // A missing file holds no device, or no code.
    shared::FalloLectura lectura = shared::FalloLectura::Ninguno;
    QString motivo;
    const std::optional<QByteArray> lista =
        shared::leerArchivoEntero(rutaDispositivos(), TamanoMaximo, &lectura);
    bool danado = false;
    if (!lista && lectura == shared::FalloLectura::NoExiste) {
        estado.registros.clear();
        estado.siguiente = 1;
    } else if (!lista) {
        fallo(kArchivoDispositivos, shared::motivoLectura(lectura));
        danado = true;
    } else if (std::optional<Estado> leido = leerDispositivos(*lista, motivo)) {
        estado.registros = leido->registros;
        estado.siguiente = leido->siguiente;
    } else {
        fallo(kArchivoDispositivos, motivo);
        danado = true;
    }
    if (danadoDispositivos)
        *danadoDispositivos = danado;

    const std::optional<QByteArray> codigo =
        shared::leerArchivoEntero(rutaEmparejamiento(), TamanoMaximo, &lectura);
    if (!codigo && lectura == shared::FalloLectura::NoExiste)
        estado.pendiente.reset();
    else if (!codigo)
        fallo(kArchivoEmparejamiento, shared::motivoLectura(lectura));
    else if (const auto pendiente = leerPendiente(*codigo, motivo))
        estado.pendiente = *pendiente;
    else
        fallo(kArchivoEmparejamiento, motivo);
    return errores;
}

bool Dispositivos::escribirDispositivos(const Estado &estado, QString &error) const
{
    QString motivo;
    if (guardarPrivado(rutaDispositivos(), escribirDispositivosJson(estado), motivo))
        return true;
    error = QStringLiteral("No se pudo guardar %1/%2%3")
                .arg(kSubcarpeta, kArchivoDispositivos, shared::conMotivo(motivo));
    return false;
}

bool Dispositivos::escribirEmparejamiento(const Estado &estado, QString &error) const
{
    QString motivo;
    if (guardarPrivado(rutaEmparejamiento(), escribirPendienteJson(estado.pendiente), motivo))
        return true;
    error = QStringLiteral("No se pudo guardar %1/%2%3")
                .arg(kSubcarpeta, kArchivoEmparejamiento, shared::conMotivo(motivo));
    return false;
}

QString Dispositivos::cargar()
{
    // Starts from `m_estado`, so a damaged list keeps the last good devices. The files are read
    // while holding the lock that `modificar` holds while writing.
    Estado estado = m_estado;
    QStringList errores;
    if (shared::esCarpeta(m_carpeta)) {
        Cerrojo cerrojo(QDir(m_carpeta).filePath(kCerrojo));
        errores = leer(estado);
    } else {
        // No folder means no devices and no code.
        estado.registros.clear();
        estado.siguiente = 1;
        estado.pendiente.reset();
    }
    tomar(std::move(estado));
    return errores.join(QLatin1Char('\n'));
}

void Dispositivos::tomar(Estado estado)
{
    // The later `ultimoUso` of memory and file is kept, because `usado` writes only once per
    // interval. Memory at 10:05 and a file at 10:00 stays 10:05.
    for (Registro &r : estado.registros) {
        for (const Registro &antes : std::as_const(m_estado.registros)) {
            if (antes.dispositivo.id == r.dispositivo.id &&
                antes.dispositivo.ultimoUso > r.dispositivo.ultimoUso)
                r.dispositivo.ultimoUso = antes.dispositivo.ultimoUso;
        }
    }
    m_estado = std::move(estado);
}

void Dispositivos::vigilar()
{
    if (!m_vigia) {
        m_vigia = new shared::Vigia(this);
        connect(m_vigia, &shared::Vigia::cambio, this, &Dispositivos::recargar);
    }
    // The folder shows a file replaced whole; the files, one written in place. While the
    // folder is not there, the working folder shows it made.
    QStringList rutas;
    // The folder plus each of the two files that exists, or the parent while the folder is
    // missing. `recargar` calls this again, so the watched paths follow the folder once it is
    // made.
    if (shared::esCarpeta(m_carpeta)) {
        rutas << m_carpeta;
        for (const QString &ruta : {rutaDispositivos(), rutaEmparejamiento()}) {
            if (shared::hayAlgo(ruta))
                rutas << ruta;
        }
    } else {
        rutas << QFileInfo(m_carpeta).absolutePath();
    }
    m_vigia->vigilar(rutas);
}

void Dispositivos::recargar()
{
    const Estado antes = m_estado;
    // Watched first, read after: a change made in between is read now or told later.
    vigilar();
    cargar();
    // `cambiados` is emitted only when the reload changed something.
    if (!(m_estado == antes))
        Q_EMIT cambiados();
}

QList<Dispositivo> Dispositivos::lista() const
{
    QList<Dispositivo> lista;
    for (const Registro &r : m_estado.registros)
        lista << r.dispositivo;
    return lista;
}

std::optional<Dispositivo> Dispositivos::porToken(QByteArrayView token) const
{
    // Empty tokens and tokens over 1024 bytes are refused before hashing.
    if (token.isEmpty() || token.size() > 1024)
        return std::nullopt;
    const QByteArray hash = hashHex(token);
    std::optional<Dispositivo> encontrado;
    // Every register is compared with no early return, so the time taken does not depend on where
    // the match is.
    for (const Registro &r : m_estado.registros) {
        if (mismoHash(r.hash, hash))
            encontrado = r.dispositivo;
    }
    return encontrado;
}

// An existing folder is left as it is; a new one gets owner-only rwx.
bool crearCarpetaPrivada(const QString &ruta)
{
    return shared::esCarpeta(ruta) ||
           (QDir().mkpath(ruta) &&
            QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner));
}

// The change runs on what the files hold now, not on `m_estado`. When it declines, nothing is
// written and `m_estado` takes what was read.
Dispositivos::Cambio Dispositivos::modificar(const std::function<Cambio(Estado &)> &cambio)
{
    // The folder is its owner's alone.
    if (!crearCarpetaPrivada(m_carpeta))
        return rechazo(500, QStringLiteral("No se pudo crear la carpeta %1.")
                                .arg(QDir::toNativeSeparators(m_carpeta)));
    Cerrojo cerrojo(QDir(m_carpeta).filePath(kCerrojo));
    if (!cerrojo.tomado())
        return rechazo(500, QStringLiteral("No se pudo usar la carpeta %1.")
                                .arg(QDir::toNativeSeparators(m_carpeta)));
    Estado estado = m_estado;
    bool danado = false;
    const QStringList errores = leer(estado, &danado);
    // A damaged list is left for the user to mend: writing over it would lose its devices.
    if (danado)
        return rechazo(500, errores.first());
    const Estado leido = estado;
    Cambio c = cambio(estado);
    if (!c.hecho()) {
        tomar(leido);
        return c;
    }
    QString error;
    // Only the files that changed are written, the pairing file first; when that write fails, the
    // list is not attempted.
    const bool bien =
        (estado.pendiente == leido.pendiente || escribirEmparejamiento(estado, error)) &&
        ((estado.registros == leido.registros && estado.siguiente == leido.siguiente) ||
         escribirDispositivos(estado, error));
    if (!bien) {
        // What reached the files, whatever did not.
        Estado ahoraLeido = leido;
        // After a failed write the files are read again, so memory matches whatever reached them,
        // e.g. a new code written but the list not.
        leer(ahoraLeido);
        tomar(std::move(ahoraLeido));
        return rechazo(500, error);
    }
    tomar(std::move(estado));
    // The returned device is taken from `m_estado` after `tomar`, so its `ultimoUso` is the merged
    // one.
    if (c.dispositivo) {
        for (const Registro &r : std::as_const(m_estado.registros)) {
            if (r.dispositivo.id == c.dispositivo->id)
                c.dispositivo = r.dispositivo;
        }
    }
    return c;
}

void Dispositivos::usado(const QString &id)
{
    // Memory is updated on each call, but this object writes an id's use at most once per
    // `intervaloUso`. With 60 s, uses at 0 s, 30 s and 70 s write at 0 s and 70 s. The change only
    // moves `ultimoUso` forward, and a default `Cambio` counts as done.
    const QDateTime momento = ahora();
    bool esta = false;
    for (Registro &r : m_estado.registros) {
        if (r.dispositivo.id == id) {
            r.dispositivo.ultimoUso = momento;
            esta = true;
        }
    }
    const QDateTime escrito = m_usoEscrito.value(id);
    if (!esta || (escrito.isValid() && escrito.msecsTo(momento) < m_tiempos.intervaloUso.count()))
        return;
    m_usoEscrito.insert(id, momento);
    modificar([&](Estado &estado) {
        for (Registro &r : estado.registros) {
            if (r.dispositivo.id == id && !(r.dispositivo.ultimoUso >= momento))
                r.dispositivo.ultimoUso = momento;
        }
        return Cambio();
    });
}

Dispositivos::Alta Dispositivos::agregar(const QString &nombre, Rol rol)
{
    Alta alta;
    const Cambio c = modificar(
        [&](Estado &estado) { return nuevoDispositivo(estado, nombre, rol, ahora(), alta.token); });
    // The base `Cambio` part is copied into the `Alta`.
    static_cast<Cambio &>(alta) = c;
    // No token is returned when no device was stored.
    if (!c.hecho())
        alta.token.clear();
    return alta;
}

Dispositivos::Cambio Dispositivos::quitar(const QString &idONombre)
{
    return modificar([&](Estado &estado) {
        // An id first, then a name.
        auto it = std::find_if(estado.registros.begin(), estado.registros.end(),
                               [&](const Registro &r) { return r.dispositivo.id == idONombre; });
        if (it == estado.registros.end())
            it = std::find_if(estado.registros.begin(), estado.registros.end(),
                              [&](const Registro &r) {
                                  return r.dispositivo.nombre.compare(idONombre.trimmed(),
                                                                      Qt::CaseInsensitive) == 0;
                              });
        if (it == estado.registros.end())
            return rechazo(404, QStringLiteral("No hay ningún dispositivo \"%1\".").arg(idONombre));
        // The last dueño cannot be removed.
        if (it->dispositivo.rol == Rol::Dueno && duenos(estado.registros) == 1)
            return rechazo(409, QStringLiteral("\"%1\" es el único dueño: no se puede quitar. "
                                               "Haga dueño a otro dispositivo primero.")
                                    .arg(it->dispositivo.nombre));
        Cambio hecho;
        hecho.dispositivo = it->dispositivo;
        estado.registros.erase(it);
        return hecho;
    });
}

Dispositivos::Cambio Dispositivos::cambiar(const QString &id, std::optional<QString> nombre,
                                           std::optional<Rol> rol)
{
    return modificar([&](Estado &estado) {
        const auto it = std::find_if(estado.registros.begin(), estado.registros.end(),
                                     [&](const Registro &r) { return r.dispositivo.id == id; });
        if (it == estado.registros.end())
            return rechazo(404, QStringLiteral("No hay ningún dispositivo \"%1\".").arg(id));
        if (nombre) {
            // `revisarNombre` trims `*nombre` in place, so the trimmed name is the one stored.
            Cambio revision = revisarNombre(*nombre, estado.registros, id);
            if (!revision.hecho())
                return revision;
        }
        // Only demoting the last dueño is refused; promotion is always allowed.
        if (rol == Rol::Operador && it->dispositivo.rol == Rol::Dueno &&
            duenos(estado.registros) == 1)
            return rechazo(409, QStringLiteral("\"%1\" es el único dueño: no puede dejar de "
                                               "serlo. Haga dueño a otro dispositivo primero.")
                                    .arg(it->dispositivo.nombre));
        if (nombre)
            it->dispositivo.nombre = *nombre;
        if (rol)
            it->dispositivo.rol = *rol;
        Cambio hecho;
        hecho.dispositivo = it->dispositivo;
        return hecho;
    });
}

Dispositivos::Codigo Dispositivos::nuevoCodigo(std::optional<Rol> rol)
{
    Codigo codigo;
    QString letras;
    // `sizeof - 1` leaves out the string's terminator, so each of the 8 characters is one of the
    // alphabet's 31.
    for (qsizetype i = 0; i < LargoCodigo; ++i)
        letras +=
            QLatin1Char(kAlfabeto[QRandomGenerator::system()->bounded(int(sizeof kAlfabeto - 1))]);
    const Cambio c = modificar([&](Estado &estado) {
        Pendiente p;
        // Only the hash of the normalized code is stored; the plain code is returned once, to the
        // caller.
        p.hash = hashHex(codigoNormal(letras));
        p.vence = ahora().addMSecs(m_tiempos.vidaCodigo.count());
        // While no dueño exists, the code always makes one.
        p.rol = duenos(estado.registros) == 0 ? Rol::Dueno : rol.value_or(Rol::Operador);
        // A new code replaces any earlier pending one.
        estado.pendiente = p;
        codigo.vence = p.vence;
        codigo.rol = p.rol;
        return Cambio();
    });
    if (!c.hecho()) {
        codigo.error = c.error;
        return codigo;
    }
    // "ABCDEFGH" is shown as "ABCD-EFGH"; `codigoNormal` strips the dash again on use.
    codigo.codigo = letras.left(4) + QLatin1Char('-') + letras.mid(4);
    codigo.vida = m_tiempos.vidaCodigo;
    return codigo;
}

bool Dispositivos::hayCodigo() const
{
    // An expired code counts as none, though it stays in the file until replaced or used.
    return m_estado.pendiente && m_estado.pendiente->vence > ahora();
}

void Dispositivos::olvidarEsperas(const QString &nueva)
{
    const QDateTime momento = ahora();
    // Addresses whose wait ended more than `esperaMaxima` ago are dropped.
    for (auto it = m_esperas.begin(); it != m_esperas.end();) {
        // An address whose last wait ended long ago starts again from the first.
        if (it->hasta.msecsTo(momento) > m_tiempos.esperaMaxima.count())
            it = m_esperas.erase(it);
        else
            ++it;
    }
    // At `MaximoDirecciones` the address with the oldest failure (smallest `orden`) is evicted.
    // The address about to fail is never evicted when already present.
    while (!m_esperas.contains(nueva) && m_esperas.size() >= MaximoDirecciones) {
        const auto vieja =
            std::min_element(m_esperas.begin(), m_esperas.end(),
                             [](const Espera &a, const Espera &b) { return a.orden < b.orden; });
        m_esperas.erase(vieja);
    }
}

Dispositivos::Emparejado Dispositivos::emparejar(const QString &codigo, const QString &nombre,
                                                 const QString &direccion)
{
    Emparejado e;
    const QDateTime momento = ahora();
    // A waiting address is refused without touching the files. Seconds are rounded up to at least
    // 1: 1500 ms left gives 2.
    if (const auto it = m_esperas.constFind(direccion);
        it != m_esperas.cend() && it->hasta > momento) {
        e.estado = 429;
        e.esperarSegundos = std::max<qint64>(1, (momento.msecsTo(it->hasta) + 999) / 1000);
        e.error = QStringLiteral("Demasiados intentos con un código equivocado. Espere %1 y "
                                 "vuelva a intentarlo.")
                      .arg(textoEspera(e.esperarSegundos));
        return e;
    }
    const QByteArray hash = hashHex(codigoNormal(codigo));
    bool equivocado = false;
    QByteArray token;
    const Cambio c = modificar([&](Estado &estado) {
        // Only a missing or wrong code counts as a failure; the right code after it expired does
        // not.
        if (!estado.pendiente || !mismoHash(estado.pendiente->hash, hash)) {
            equivocado = true;
            return rechazo(403, QStringLiteral("El código no es válido o ya se usó. Pida un "
                                               "código nuevo."));
        }
        if (estado.pendiente->vence <= momento)
            return rechazo(403, QStringLiteral("El código venció. Pida un código nuevo."));
        const Rol rol = estado.pendiente->rol;
        Cambio hecho = nuevoDispositivo(estado, nombre, rol, momento, token);
        // A wrong name leaves the code for another try.
        if (hecho.hecho())
            estado.pendiente.reset();
        return hecho;
    });
    if (equivocado) {
        olvidarEsperas(direccion);
        Espera &espera = m_esperas[direccion];
        ++espera.fallos;
        espera.orden = ++m_fallos;
        // The wait doubles per failure up to `esperaMaxima`. With 1 s and 60 s: failures 1, 2 and
        // 3 wait 1, 2 and 4 s, and the 7th would be 64 s, capped at 60.
        std::chrono::milliseconds pausa = m_tiempos.esperaInicial;
        for (int i = 1; i < espera.fallos && pausa < m_tiempos.esperaMaxima; ++i)
            pausa *= 2;
        pausa = std::min(pausa, m_tiempos.esperaMaxima);
        espera.hasta = momento.addMSecs(pausa.count());
        e.esperarSegundos = (pausa.count() + 999) / 1000;
    }
    e.estado = c.hecho() ? 200 : c.estado;
    e.error = c.error;
    if (c.hecho()) {
        // Success clears the address's failure count.
        m_esperas.remove(direccion);
        static_cast<Cambio &>(e.alta) = c;
        e.alta.token = token;
    }
    return e;
}

QByteArray Dispositivos::csrfDe(QByteArrayView token)
{
    // HMAC-SHA256 of the token under a fixed key, in base64url, so the same token always yields
    // the same value.
    return QMessageAuthenticationCode::hash(QByteArrayLiteral("cartel_csrf"), token.toByteArray(),
                                            QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace servidor
