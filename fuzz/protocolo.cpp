// The virtual sign's side of the line on an arbitrary run of bytes. The first byte chooses the
// faults the sign shows, each followed by its byte number (1 to 256), or by its value for the
// model code and the noise (with one more byte, its seed); every byte after them is received in
// turn. A model of the sign's table of answers receives the same bytes beside it: the sign
// answers as the model does except where a fault says otherwise, and keeps the same memory.
#include "fuzz/ComprobarMemoria.h"

#include "tools/cartel/core/Memoria.h"
#include "tools/cartel/core/Protocolo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{

namespace byte = sign::byte;
using cartel::Fallas;
using cartel::Protocolo;

/// The bits of the first byte: which faults the sign shows.
enum Bit {
    BitMudo = 1,
    BitSinRespuesta = 2,
    BitEco = 4,
    BitCortar = 8,
    BitModelo = 16,
    BitRechazar = 32,
    BitCaida = 64,
    BitRuido = 128,
};

struct Entrada {
    Fallas fallas;
    QByteArray bytes; ///< what the sign receives
};

Entrada leerEntrada(const QByteArray &entrada)
{
    Entrada e;
    if (entrada.isEmpty())
        return e;
    const int bits = quint8(entrada[0]);
    qsizetype i = 1;
    const auto siguiente = [&]() -> int { return i < entrada.size() ? quint8(entrada[i++]) : 0; };
    if (bits & BitMudo)
        e.fallas.mudoDesde = siguiente() + 1;
    if (bits & BitSinRespuesta)
        e.fallas.sinRespuesta = siguiente() + 1;
    if (bits & BitEco)
        e.fallas.ecoErroneo = siguiente() + 1;
    if (bits & BitCortar)
        e.fallas.cortarEn = siguiente() + 1;
    if (bits & BitCaida)
        e.fallas.caidaEn = siguiente() + 1;
    if (bits & BitModelo)
        e.fallas.modelo = siguiente();
    if (bits & BitRuido) {
        e.fallas.ruido = siguiente() + 1;
        e.fallas.semilla = quint64(siguiente());
    }
    e.fallas.rechazarInicio = (bits & BitRechazar) != 0;
    e.bytes = entrada.mid(i);
    return e;
}

/// The sign as its table of answers describes it: what it answers to each byte and what the
/// byte does to its memory.
struct Modelo {
    QByteArray datos;
    bool completa = false;
    int grabaciones = 0;
    bool grabando = false;
    bool atento = false; ///< the byte before was an attention

    /// The line drops as a byte arrives: the byte never reaches the sign, and a recording under
    /// way stays as it was, incomplete.
    void caer()
    {
        grabando = false;
        atento = false;
    }

    /// The answer to `b`; `completada` is set when it completed a recording.
    int recibir(quint8 b, const Fallas &fallas, bool &completada)
    {
        const bool estabaAtento = atento;
        atento = b == byte::Attention;
        completada = false;
        if (b == byte::Attention) {
            grabando = false; // what was kept stays, incomplete
            return byte::Acknowledge;
        }
        if (grabando && b == byte::End) {
            // The closing 201, 210 before the end is not kept.
            if (datos.endsWith(QByteArray::fromHex("c9d2")))
                datos.chop(2);
            grabando = false;
            completa = completada = true;
            return byte::Acknowledge;
        }
        if (grabando) {
            datos += char(b);
            return b;
        }
        if (estabaAtento && b == byte::ModelQuery)
            return fallas.modelo;
        if (estabaAtento && b == byte::Start) {
            if (fallas.rechazarInicio)
                return cartel::Rechazo;
            datos.clear();
            completa = false;
            ++grabaciones;
            grabando = true;
            return byte::Acknowledge;
        }
        return b;
    }
};

/// Whether the sign's memory is the model's. The data are compared whole only when `entera`:
/// a recording only appends to them, so their size and last byte tell a change in between.
bool igual(const Protocolo &cartel, const Modelo &modelo, bool entera)
{
    const QByteArray &datos = cartel.datos();
    return cartel.completa() == modelo.completa && cartel.grabaciones() == modelo.grabaciones &&
           cartel.grabando() == modelo.grabando && datos.size() == modelo.datos.size() &&
           (datos.isEmpty() || datos.back() == modelo.datos.back()) &&
           (!entera || datos == modelo.datos);
}

/// The json form of the memory holds what the sign received, answered and kept.
void comprobarJson(const Protocolo &cartel)
{
    const QJsonObject memoria = QJsonDocument::fromJson(cartel::memoriaJson(cartel)).object();
    const QJsonArray recibidos = memoria.value(QStringLiteral("recibidos")).toArray();
    const QJsonArray respuestas = memoria.value(QStringLiteral("respuestas")).toArray();
    const QJsonArray datos = memoria.value(QStringLiteral("datos")).toArray();
    COMPROBAR(recibidos.size() == cartel.recibidos().size());
    COMPROBAR(respuestas.size() == cartel.respuestas().size());
    COMPROBAR(datos.size() == cartel.datos().size());
    for (qsizetype n = 0; n < recibidos.size(); ++n) {
        COMPROBAR(recibidos[n].toInt(-1) == quint8(cartel.recibidos()[n]));
        COMPROBAR(respuestas[n].toInt(-2) == cartel.respuestas()[n]);
    }
    for (qsizetype n = 0; n < datos.size(); ++n)
        COMPROBAR(datos[n].toInt(-1) == quint8(cartel.datos()[n]));
    COMPROBAR(memoria.value(QStringLiteral("grabaciones")).toInt(-1) == cartel.grabaciones());
    COMPROBAR(memoria.value(QStringLiteral("completa")).toBool(!cartel.completa()) ==
              cartel.completa());
    COMPROBAR(memoria.value(QStringLiteral("parrafos")).toArray().size() ==
              cartel::decodificar(cartel.datos()).size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Entrada entrada = leerEntrada(fuzz::bytes(data, size));
    const Fallas &fallas = entrada.fallas;

    Protocolo cartel(fallas);
    Modelo modelo; ///< stops at the byte that cuts the line
    QList<int> respuestas;
    bool cortada = false;
    for (qsizetype i = 0; i < entrada.bytes.size(); ++i) {
        const auto b = quint8(entrada.bytes[i]);
        const qint64 numero = i + 1;
        const bool clave = b == byte::Attention || b == byte::Start || b == byte::End;
        COMPROBAR(!clave || igual(cartel, modelo, true));
        const Protocolo::Resultado r = cartel.recibir(b);

        // Exactly one answer, or none, for each byte received.
        COMPROBAR(cartel.recibidos().size() == numero && quint8(cartel.recibidos().back()) == b);
        COMPROBAR(cartel.respuestas().size() == numero);
        COMPROBAR(cartel.respuestas().back() == r.respuesta);
        COMPROBAR(r.respuesta >= -1 && r.respuesta <= 255);
        respuestas << r.respuesta;

        cortada = cortada || numero == fallas.cortarEn;
        COMPROBAR(r.cortar == cortada);
        if (cortada) {
            // A line that went down: the byte is never acted on, nor any after it.
            COMPROBAR(r.respuesta == -1 && !r.grabacionCompleta && !r.caer);
            COMPROBAR(igual(cartel, modelo, false));
            continue;
        }
        COMPROBAR(r.caer == (numero == fallas.caidaEn));
        if (r.caer) {
            modelo.caer();
            COMPROBAR(r.respuesta == -1 && !r.grabacionCompleta);
            COMPROBAR(igual(cartel, modelo, true));
            continue;
        }

        bool completada = false;
        int esperada = modelo.recibir(b, fallas, completada);
        if (numero == fallas.ecoErroneo)
            esperada = (esperada + 255) % 256;
        if ((fallas.mudoDesde > 0 && numero >= fallas.mudoDesde) || numero == fallas.sinRespuesta)
            esperada = -1;
        // Noise changes an answer into another byte, never into none, nor one into an answer.
        if (fallas.ruido > 0 && esperada >= 0)
            COMPROBAR(r.respuesta >= 0);
        else
            COMPROBAR(r.respuesta == esperada);
        COMPROBAR(r.grabacionCompleta == completada);
        COMPROBAR(igual(cartel, modelo, clave));
    }
    COMPROBAR(igual(cartel, modelo, true));

    // The same faults and the same seed, the same answers.
    Protocolo otro(fallas);
    for (const char b : entrada.bytes)
        otro.recibir(quint8(b));
    COMPROBAR(otro.respuestas() == cartel.respuestas() && otro.datos() == cartel.datos());

    // Later bytes never change an earlier answer.
    COMPROBAR(cartel.respuestas() == respuestas);
    comprobarJson(cartel);
    fuzz::comprobarParrafos(cartel.datos(), cartel::memoriaTexto(cartel));

    // An answer that never left: only that one is taken back; a number out of range is none.
    const qsizetype ultima = respuestas.size() - 1;
    for (const qsizetype indice : {qsizetype(-1), ultima + 1, ultima}) {
        cartel.sinRespuesta(indice);
        for (qsizetype n = 0; n <= ultima; ++n)
            COMPROBAR(cartel.respuestas()[n] == (n == indice ? -1 : respuestas[n]));
    }
    return 0;
}
