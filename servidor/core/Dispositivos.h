#pragma once

#include "shared/core/Vigia.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

/// The web server of `cartel servir`: who may use it, and how a device joins.
namespace servidor
{

/// Makes folder `ruta` (the working folder's servidor/) readable by its owner alone, when it is
/// not there yet. False when it could not be made.
bool crearCarpetaPrivada(const QString &ruta);

/// What a device may do: a dueño everything, an operador see, count and record.
enum class Rol { Dueno, Operador };

/// "dueño", "operador".
QString textoRol(Rol rol);
/// The role named by `texto`: "dueño" (also "dueno"), "operador", in any case.
std::optional<Rol> leerRol(const QString &texto);

/// A device paired with the server.
struct Dispositivo {
    QString id;     ///< "d1", "d2"...: never given again to another device
    QString nombre; ///< "Teléfono de Ana": unique, whatever the case
    Rol rol = Rol::Operador;
    QDateTime alta;      ///< when it was paired or added (UTC)
    QDateTime ultimoUso; ///< its last request (UTC); invalid when it has made none
    bool operator==(const Dispositivo &) const = default;
};

/// The durations of pairing. Tests set them short.
struct Tiempos {
    std::chrono::milliseconds vidaCodigo{std::chrono::minutes(10)};   ///< a code's life
    std::chrono::milliseconds esperaInicial{std::chrono::seconds(1)}; ///< after a wrong code
    std::chrono::milliseconds esperaMaxima{std::chrono::minutes(5)};  ///< the longest wait
    std::chrono::milliseconds intervaloUso{std::chrono::minutes(1)};  ///< between writes of a
                                                                      ///< device's last use
};

/// The devices paired with the server of a working folder, and the pending pairing code. Kept
/// in the folder's servidor/ subfolder: dispositivos.json (each device with the SHA-256 of its
/// token, never the token) and emparejamiento.json (the SHA-256 of the pending code, its expiry
/// and the role it gives, never the code), both mode 0600. Every change reads the files again
/// and writes them under an exclusive lock of servidor/.cerrojo, so that the server and a
/// `cartel dispositivos` run at the same time keep each other's changes.
///
/// A device proves itself with its token: 32 random bytes in base64url without padding, given
/// once, when it is added or paired. A pairing code is 8 characters of an alphabet without
/// look-alikes (no 0, O, 1, I, L), shown "ABCD-EFGH"; it is used once, within its life.
class Dispositivos : public QObject
{
    Q_OBJECT
public:
    /// The devices of the working folder `carpetaTrabajo`. Nothing is read until cargar().
    explicit Dispositivos(const QString &carpetaTrabajo, QObject *parent = nullptr);
    ~Dispositivos() override;

    void setTiempos(const Tiempos &tiempos) { m_tiempos = tiempos; }
    const Tiempos &tiempos() const { return m_tiempos; }
    /// The clock of expiries, waits and last uses (UTC); the system's unless tests drive it.
    void setReloj(std::function<QDateTime()> reloj);

    /// servidor/ of the working folder.
    QString carpeta() const { return m_carpeta; }

    /// Reads the files. A missing file is an empty one; a damaged one is refused with its
    /// reason (returned, ready to print, one line per file) and what was read before stays.
    QString cargar();
    /// Watches the files: a change another process makes is loaded, and cambiados() follows
    /// when the devices or the pending code differ from what was held.
    void vigilar();

    /// The devices, in the order they were added.
    QList<Dispositivo> lista() const;
    /// The device whose token is `token`, looked up by the token's SHA-256.
    std::optional<Dispositivo> porToken(QByteArrayView token) const;
    /// Device `id` has made a request now: its last use, written to the file at most once per
    /// intervaloUso.
    void usado(const QString &id);

    /// What a change gives: an HTTP status (200, 400 a wrong name, 404 no such device, 409 a
    /// name already in use or the last dueño, 500 a file that cannot be read or written) and,
    /// when it is not 200, the reason in Spanish.
    struct Cambio {
        int estado = 200;
        QString error;
        std::optional<Dispositivo> dispositivo; ///< the device as it is now (added or changed)
        bool hecho() const { return error.isEmpty(); }
    };
    /// A device added: its token, given only here.
    struct Alta : Cambio {
        QByteArray token;
    };
    /// Adds device `nombre` (trimmed, 1 to 60 characters, unique whatever the case) with role
    /// `rol`, or dueño when no device is dueño.
    Alta agregar(const QString &nombre, Rol rol);
    /// Removes the device of id or name `idONombre`; never the last dueño.
    Cambio quitar(const QString &idONombre);
    /// Renames device `id` and/or changes its role; never demotes the last dueño.
    Cambio cambiar(const QString &id, std::optional<QString> nombre, std::optional<Rol> rol);

    /// A pairing code and what it gives.
    struct Codigo {
        QString codigo; ///< "ABCD-EFGH"
        QDateTime vence;
        std::chrono::milliseconds vida{0};
        Rol rol = Rol::Operador;
        QString error; ///< why it could not be kept (then codigo is empty)
    };
    /// A new pairing code, replacing a pending one. It makes a dueño while no device is dueño;
    /// otherwise an operador unless `rol` says.
    Codigo nuevoCodigo(std::optional<Rol> rol = {});
    /// Whether a pending code has not expired yet.
    bool hayCodigo() const;

    /// The outcome of a pairing: estado 200 paired (alta holds the new device and its token),
    /// 400 a wrong name or 409 one in use (the code stays for another try), 403 a wrong, used
    /// or expired code (esperarSegundos: the wait it brings, for a wrong one), 429 too many
    /// wrong codes from this address (esperarSegundos to wait), 500 a file that cannot be
    /// written.
    struct Emparejado {
        int estado = 403;
        QString error;
        qint64 esperarSegundos = 0;
        Alta alta;
    };
    /// Pairs device `nombre` with the pending code `codigo` (any case; dashes and spaces left
    /// out), tried from `direccion`. After each wrong code that address waits esperaInicial,
    /// doubled at each further one up to esperaMaxima; a right code ends its waits.
    Emparejado emparejar(const QString &codigo, const QString &nombre, const QString &direccion);

    /// The anti-forgery value bound to a device's token (base64url): the page sends it back
    /// with each change it asks for.
    static QByteArray csrfDe(QByteArrayView token);

    /// How many addresses the waits after wrong codes remember at most; past that the oldest
    /// are forgotten.
    static constexpr qsizetype MaximoDirecciones = 4096;

Q_SIGNALS:
    /// The devices or the pending code changed in the files, by another process.
    void cambiados();

public:
    /// A device as the file keeps it.
    struct Registro {
        Dispositivo dispositivo;
        QByteArray hash; ///< SHA-256 of the token, hex
        bool operator==(const Registro &) const = default;
    };
    /// The pending code as the file keeps it.
    struct Pendiente {
        QByteArray hash; ///< SHA-256 of the code without its dash, in capitals, hex
        QDateTime vence;
        Rol rol = Rol::Operador;
        bool operator==(const Pendiente &) const = default;
    };
    /// What the two files hold.
    struct Estado {
        QList<Registro> registros;
        int siguiente = 1; ///< the number of the next device's id
        std::optional<Pendiente> pendiente;
        bool operator==(const Estado &) const = default;
    };

private:
    struct Espera {
        int fallos = 0;
        QDateTime hasta;
        quint64 orden = 0; ///< when the last wrong code came, in the order of them all
    };

    QString rutaDispositivos() const;
    QString rutaEmparejamiento() const;
    QDateTime ahora() const { return m_reloj(); }
    /// Reads both files into `estado`; the reasons of those damaged (their part of `estado`
    /// left as it was).
    QStringList leer(Estado &estado, bool *danadoDispositivos = nullptr) const;
    bool escribirDispositivos(const Estado &estado, QString &error) const;
    bool escribirEmparejamiento(const Estado &estado, QString &error) const;
    /// Runs `cambio` on the files' state under the lock, read again there: the state it leaves
    /// is written (each file whose part it changed) and held. `cambio` gives an error to leave
    /// the files as they were.
    Cambio modificar(const std::function<Cambio(Estado &)> &cambio);
    /// Takes the state read, keeping the later last uses of this process.
    void tomar(Estado estado);
    void recargar();
    /// Forgets the waits long over, and the oldest past MaximoDirecciones to make room for
    /// address `nueva`.
    void olvidarEsperas(const QString &nueva);

    QString m_carpeta;
    Tiempos m_tiempos;
    std::function<QDateTime()> m_reloj;
    Estado m_estado;
    QHash<QString, QDateTime> m_usoEscrito; ///< when each device's last use was last written
    QHash<QString, Espera> m_esperas;       ///< by address
    quint64 m_fallos = 0;                   ///< wrong codes so far, from every address
    shared::Vigia *m_vigia = nullptr;
};

} // namespace servidor
