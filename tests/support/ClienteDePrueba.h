#pragma once

#include "servidor/core/Mqtt.h"

#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

/// An MQTT client as a test meets it: everything it received, in order, its connections and
/// the losses it reported. Waits are bounded by `Espera`.
struct ClienteDePrueba {
    static constexpr int Espera = 15000; ///< ms for anything that must happen

    struct Recibido {
        QString tema;
        QByteArray carga;
        bool retenido = false;
    };

    servidor::ClienteMqtt mqtt;
    QList<Recibido> recibidos;
    int conexiones = 0;
    bool ultimaSesionPresente = false;
    QStringList perdidas;

    explicit ClienteDePrueba(const servidor::OpcionesMqtt &o) : mqtt(o)
    {
        QObject::connect(&mqtt, &servidor::ClienteMqtt::mensaje,
                         [this](const QString &t, const QByteArray &c, bool r) {
                             recibidos.append({t, c, r});
                         });
        QObject::connect(&mqtt, &servidor::ClienteMqtt::conectadoAlBroker, [this](bool presente) {
            ++conexiones;
            ultimaSesionPresente = presente;
        });
        QObject::connect(&mqtt, &servidor::ClienteMqtt::desconectado,
                         [this](const QString &m) { perdidas << m; });
    }
    /// Starts it and waits until it is connected.
    bool conectar()
    {
        QString motivo;
        return mqtt.iniciar(&motivo) && esperarConexion();
    }
    bool esperarConexion(int cuantas = 1)
    {
        return QTest::qWaitFor([&] { return conexiones >= cuantas; }, Espera);
    }
    /// The first message on `tema`; null when none came.
    const Recibido *de(const QString &tema) const
    {
        for (const Recibido &r : recibidos) {
            if (r.tema == tema)
                return &r;
        }
        return nullptr;
    }
    /// Every message received on `tema`, in order.
    QList<QByteArray> todosDe(const QString &tema) const
    {
        QList<QByteArray> lista;
        for (const Recibido &r : recibidos) {
            if (r.tema == tema)
                lista << r.carga;
        }
        return lista;
    }
    /// Publishes with QoS 1 and waits for the broker's acknowledgement.
    bool publicarConAcuse(const QString &tema, const QByteArray &carga, bool retener)
    {
        QSignalSpy acuses(&mqtt, &servidor::ClienteMqtt::publicado);
        const int id = mqtt.publicar(tema, carga, 1, retener);
        return id >= 0 && QTest::qWaitFor(
                              [&] {
                                  for (const auto &a : std::as_const(acuses)) {
                                      if (a.at(0).toInt() == id)
                                          return true;
                                  }
                                  return false;
                              },
                              Espera);
    }
};
