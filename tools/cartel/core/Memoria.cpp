/*
 * Turns what a Protocolo holds into a memory file, as indented JSON or as a text drawing, and
 * reads the data bytes of such a JSON file back. decodificar is at the centre: it splits the
 * recorded data into Parrafo values, and both memoriaJson and memoriaTexto render its paragraphs,
 * through parrafoJson in one case and through resumenParrafo, dibujar and efectosParrafo in the
 * other. guardarMemoria only picks the form and hands the bytes to shared::guardarArchivo.
 * leerMemoriaJson reads only the "datos" list and the "completa" flag, and ignores every other key
 * written here.
 */
#include "tools/cartel/core/Memoria.h"
#include "tools/cartel/core/Protocolo.h"

#include "shared/core/Archivos.h"
#include "sign/core/Efectos.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace cartel
{

namespace
{

/// Drawing columns per block in the text form; longer paragraphs go on in further blocks.
constexpr qsizetype AnchoDibujo = 80;
// Rows drawn for each column: text row fila shows bit fila, so the top line is bit 0 and the
// seventh is bit 6.
constexpr int Filas = 7;

// Each byte goes in as its unsigned value, so 0xC8 is written as 200 rather than -56, the 0 to 255
// form that leerMemoriaJson accepts back.
QJsonArray arreglo(const QByteArray &bytes)
{
    QJsonArray lista;
    for (const char byte : bytes)
        lista.append(int(quint8(byte)));
    return lista;
}

// Keeps the elements in their stored order. Any byte that is not a column, including
// MessageSeparator and NumberEnd, becomes an effect with its name from sign::nombreComando;
// "columnas" repeats just the column bytes, so it can be shorter than "elementos".
QJsonObject parrafoJson(const Parrafo &parrafo)
{
    QJsonArray elementos;
    for (const char c : parrafo.elementos) {
        const auto byte = quint8(c);
        if (esColumna(byte))
            elementos.append(QJsonObject{{QStringLiteral("columna"), int(byte)}});
        else
            elementos.append(QJsonObject{{QStringLiteral("efecto"), int(byte)},
                                         {QStringLiteral("nombre"), sign::nombreComando(byte)}});
    }
    return {{QStringLiteral("columnas"), arreglo(parrafo.columnas())},
            {QStringLiteral("elementos"), elementos},
            {QStringLiteral("numero"), parrafo.numero}};
}

QString siNo(bool valor)
{
    return valor ? QStringLiteral("sí") : QStringLiteral("no");
}

// Wraps long paragraphs into blocks of AnchoDibujo elements, seven text lines each, with an empty
// line between blocks: 170 elements give blocks of 80, 80 and 10. Every effect is a '|' on all
// seven rows, so columns keep their places around it.
void dibujar(QStringList &lineas, const QByteArray &elementos)
{
    for (qsizetype desde = 0; desde < elementos.size(); desde += AnchoDibujo) {
        if (desde > 0)
            lineas << QString();
        const QByteArray tramo = elementos.mid(desde, AnchoDibujo);
        for (int fila = 0; fila < Filas; ++fila) {
            QString linea = QStringLiteral("  ");
            for (const char c : tramo) {
                const auto byte = quint8(c);
                // A BlankColumn is drawn dark on every row whatever its bits; any other column
                // lights row fila when bit fila is set, so 5 lights the first and third lines.
                if (!esColumna(byte))
                    linea += QLatin1Char('|');
                else if (byte != sign::byte::BlankColumn && (byte >> fila) & 1)
                    linea += QLatin1Char('#');
                else
                    linea += QLatin1Char('.');
            }
            lineas << linea;
        }
    }
}

} // namespace

QByteArray Parrafo::columnas() const
{
    QByteArray lista;
    for (const char byte : elementos)
        if (esColumna(quint8(byte)))
            lista.append(byte);
    return lista;
}

QString resumenParrafo(const Parrafo &parrafo)
{
    const qsizetype columnas = parrafo.columnas().size();
    QString texto = QStringLiteral("%1 %2").arg(columnas).arg(
        columnas == 1 ? QStringLiteral("columna") : QStringLiteral("columnas"));
    if (parrafo.numero)
        texto += QStringLiteral(", número de turnero");
    if (!parrafo.cerrado)
        texto += QStringLiteral(", sin cerrar");
    return texto;
}

QStringList efectosParrafo(const Parrafo &parrafo)
{
    QStringList efectos;
    for (const char byte : parrafo.elementos) {
        if (!esColumna(quint8(byte)))
            efectos << sign::nombreComando(quint8(byte));
    }
    return efectos;
}

// Scans once, left to right. A lone ParagraphEnd closes the current paragraph and is never stored
// itself; a ParagraphEnd right before MessageSeparator is not a close, the pair is stored as the
// single MessageSeparator element and the paragraph goes on.
QList<Parrafo> decodificar(const QByteArray &datos)
{
    QList<Parrafo> parrafos;
    Parrafo actual;
    for (qsizetype i = 0; i < datos.size(); ++i) {
        const auto byte = quint8(datos[i]);
        if (byte != sign::byte::ParagraphEnd) {
            actual.elementos.append(char(byte));
            continue;
        }
        // For data 5, ParagraphEnd, MessageSeparator, 7, ParagraphEnd the pair is consumed here
        // (++i plus the loop's own step), giving one closed paragraph with elements 5,
        // MessageSeparator, 7.
        if (i + 1 < datos.size() && quint8(datos[i + 1]) == sign::byte::MessageSeparator) {
            actual.elementos.append(char(sign::byte::MessageSeparator));
            ++i;
            continue;
        }
        actual.cerrado = true;
        // A closed paragraph is kept even with no elements, as two ParagraphEnd bytes in a row
        // give; it is a turnero number only when NumberEnd is its last stored element.
        actual.numero =
            !actual.elementos.isEmpty() && quint8(actual.elementos.back()) == sign::byte::NumberEnd;
        parrafos << actual;
        actual = {};
    }
    // Bytes after the last close become a last paragraph with cerrado false; after a final close
    // nothing is added, and empty data gives an empty list.
    if (!actual.elementos.isEmpty())
        parrafos << actual;
    return parrafos;
}

QByteArray memoriaJson(const Protocolo &cartel)
{
    QJsonArray respuestas;
    for (const int respuesta : cartel.respuestas())
        respuestas.append(respuesta);
    QJsonArray parrafos;
    for (const Parrafo &parrafo : decodificar(cartel.datos()))
        parrafos.append(parrafoJson(parrafo));
    const QJsonObject memoria{{QStringLiteral("recibidos"), arreglo(cartel.recibidos())},
                              {QStringLiteral("respuestas"), respuestas},
                              {QStringLiteral("grabaciones"), cartel.grabaciones()},
                              {QStringLiteral("completa"), cartel.completa()},
                              {QStringLiteral("datos"), arreglo(cartel.datos())},
                              {QStringLiteral("parrafos"), parrafos}};
    return QJsonDocument(memoria).toJson(QJsonDocument::Indented);
}

QByteArray memoriaTexto(const Protocolo &cartel)
{
    QStringList lineas;
    lineas << QStringLiteral("Memoria del cartel virtual")
           << QStringLiteral("Grabaciones: %1").arg(cartel.grabaciones())
           << QStringLiteral("Completa: %1").arg(siNo(cartel.completa()))
           << QStringLiteral("Bytes recibidos: %1").arg(cartel.recibidos().size())
           << QStringLiteral("Bytes de datos: %1").arg(cartel.datos().size());

    const QList<Parrafo> parrafos = decodificar(cartel.datos());
    for (qsizetype n = 0; n < parrafos.size(); ++n) {
        const Parrafo &parrafo = parrafos[n];
        lineas << QString()
               << QStringLiteral("Párrafo %1 (%2)").arg(n + 1).arg(resumenParrafo(parrafo));
        dibujar(lineas, parrafo.elementos);

        const QStringList efectos = efectosParrafo(parrafo);
        lineas << QStringLiteral("  Efectos: %1")
                      .arg(efectos.isEmpty() ? QStringLiteral("ninguno")
                                             : efectos.join(QStringLiteral(", ")));
    }
    return (lineas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool guardarMemoria(const QString &archivo, Formato formato, const Protocolo &cartel,
                    QString *error)
{
    return shared::guardarArchivo(
        archivo, formato == Formato::Json ? memoriaJson(cartel) : memoriaTexto(cartel), error);
}

// datos and completa change only on success: bytes collect in leidos and are assigned after every
// value has passed, so a failed read leaves the caller's values as they were.
bool leerMemoriaJson(const QString &archivo, QByteArray &datos, bool &completa, QString *error)
{
    const auto fallo = [error](const QString &motivo) {
        if (error)
            *error = motivo;
        return false;
    };
    shared::FalloLectura lectura = shared::FalloLectura::Ninguno;
    const auto contenido = shared::leerArchivoEntero(archivo, MaxBytesMemoria, &lectura);
    if (!contenido)
        return fallo(lectura == shared::FalloLectura::Grande
                         ? QStringLiteral("es demasiado grande (más de %1 MB)")
                               .arg(MaxBytesMemoria / (1024 * 1024))
                         : shared::motivoLectura(lectura));
    QJsonParseError analisis{};
    const QJsonDocument documento = QJsonDocument::fromJson(*contenido, &analisis);
    if (analisis.error != QJsonParseError::NoError)
        return fallo(QStringLiteral("no es json: %1").arg(analisis.errorString()));
    // A top-level array gives an empty object here, so it fails as having no "datos" list.
    const QJsonValue lista = documento.object().value(QStringLiteral("datos"));
    if (!lista.isArray())
        return fallo(QStringLiteral("no tiene la lista \"datos\""));
    const QJsonArray valores = lista.toArray();
    // The count is checked before any value is converted, so an oversize list is refused at once.
    if (valores.size() > MaxDatosMemoria)
        return fallo(QStringLiteral("tiene más de %1 bytes de datos, más de los que guarda un "
                                    "cartel")
                         .arg(MaxDatosMemoria));
    QByteArray leidos;
    for (const QJsonValue &valor : valores) {
        const int byte = valor.toInt(-1);
        if (!valor.isDouble() || byte < 0 || byte > 255 || valor.toDouble() != byte)
            return fallo(QStringLiteral("\"datos\" debe tener bytes de 0 a 255"));
        leidos.append(char(byte));
    }
    datos = leidos;
    // A missing or non-boolean "completa" counts as complete.
    completa = documento.object().value(QStringLiteral("completa")).toBool(true);
    return true;
}

} // namespace cartel
