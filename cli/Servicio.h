#pragma once

#include "servidor/core/Dispositivos.h"
#include "servidor/core/Http.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

/// What `cartel servir` answers: the page, and the API the page and scripts use, on the
/// composer's documents, plans, engine and texts. Every request goes through one gate
/// (cabeceras()): the Host it names, the device's token, the CSRF header of a page, the
/// device's role and the body's limit, all checked before the body is read.
namespace cli
{

class Cola;
class Planificador;

class Servicio final : public QObject, public servidor::Manejador
{
    Q_OBJECT
public:
    /// `nombres`: the Host names the server answers to (addresses, names; without port).
    Servicio(const QString &carpetaTrabajo, servidor::Dispositivos &dispositivos, Cola &cola,
             Planificador &planificador, const QSet<QString> &nombres, QObject *parent = nullptr);
    ~Servicio() override;

    std::optional<servidor::Respuesta> cabeceras(const servidor::Peticion &p,
                                                 qint64 *limiteCuerpo) override;
    servidor::Respuesta atender(const servidor::Peticion &p) override;

    /// A message's body, at most.
    static constexpr qint64 LimiteMensaje = 1024 * 1024;
    /// Any other body, at most.
    static constexpr qint64 LimitePequeno = 16 * 1024;
    /// A schedule's body, at most.
    static constexpr qint64 LimiteProgramacion = 64 * 1024;

    /// How often a stream of a recording's events says its state, at most.
    void setIntervaloEventos(int ms) { m_intervaloEventos = ms; }

private:
    struct Ruta;
    struct Suscripcion;
    std::optional<servidor::Respuesta> puerta(const servidor::Peticion &p, const Ruta &ruta,
                                              std::optional<servidor::Dispositivo> *quien);

    servidor::Respuesta pagina(const QString &archivo, const QByteArray &tipo) const;
    servidor::Respuesta emparejar(const servidor::Peticion &p);
    servidor::Respuesta sesion(const servidor::Dispositivo &d) const;
    servidor::Respuesta dispositivos(const servidor::Peticion &p, const servidor::Dispositivo &yo,
                                     const QString &id);
    servidor::Respuesta puertos() const;
    servidor::Respuesta fuentes() const;
    servidor::Respuesta efectos() const;
    servidor::Respuesta mensajes() const;
    servidor::Respuesta mensaje(const servidor::Peticion &p, const QString &nombre);
    servidor::Respuesta contar(const servidor::Peticion &p) const;
    servidor::Respuesta cuadros(const servidor::Peticion &p, const QString &nombre) const;
    servidor::Respuesta animacion(const QString &nombre) const;
    servidor::Respuesta grabar(const servidor::Peticion &p, const servidor::Dispositivo &quien);
    servidor::Respuesta grabacion(const QString &id) const;
    servidor::Respuesta eventos(const QString &id);
    servidor::Respuesta programacion(const servidor::Peticion &p);
    servidor::Respuesta historial(const servidor::Peticion &p) const;

    void alCambiar(const QString &id);
    void alLinea(const QString &id, int puerto, const QString &texto);
    void alTerminar(const QString &id);
    void decirEstado(Suscripcion &s);

    QString m_carpeta;
    servidor::Dispositivos &m_dispositivos;
    Cola &m_cola;
    Planificador &m_planificador;
    QSet<QString> m_nombres;
    int m_intervaloEventos = 250;
    std::vector<std::shared_ptr<Suscripcion>> m_suscripciones;
};

} // namespace cli
