/*
 * Builds the byte plans sent to the sign, unit by unit, for a preview, a total recording, a
 * partial recording or a capacity-limited picture. agregarTexto walks the text, classifies each
 * position as an effect code, a space or a character, and appends one unit for each. It stops at
 * the first unit that would pass the budget lugar. planTotal and planParcial open headed runs
 * around it and add paragraph-end bytes. datosQueCaben feeds it the capacity left, then only
 * counts later paragraphs into a Recorte, which textoRecorte puts into words.
 */
#include "message/core/Planes.h"

#include "message/core/mdlArchivos.h"
#include "sign/core/Efectos.h"
#include "sign/core/Lenguaje.h"

#include <algorithm>

namespace message
{

using sign::ClaseUnidad;

Agregado agregarTexto(sign::Plan &plan, const QString &text, const mdlArchivos::MedidaFuente &font,
                      int separation, int spaceColumns, qint64 lugar)
{
    // Every space unit shares this one buffer of blank columns; a negative spaceColumns gives an
    // empty one.
    const QByteArray espacio(std::max(spaceColumns, 0), char(sign::byte::BlankColumn));
    const qint64 largo = text.size();
    qint64 porcentaje = 0; // of the text ended so far, rounded down; it only grows
    // A glyph and its separation rarely pass seven bytes; far more room than `lugar` asks for
    // is never made.
    sign::Plan::Lote lote(plan, qsizetype(std::min<qint64>(largo, lugar)),
                          qsizetype(std::min<qint64>(7 * largo, lugar)));
    Agregado agregado;
    // i is a reference into agregado.hasta, so when the loop breaks, hasta already holds the
    // position of the first unit not added.
    qsizetype &i = agregado.hasta;
    while (i < text.size()) {
        const QChar c = text[i];
        QByteArrayView propios;
        ClaseUnidad clase = ClaseUnidad::Caracter;
        int blancas = 0;
        qsizetype fin = i + 1;
        qint64 unidades = 0;
        // An effect code spans three characters; the one at i + 1 picks its bytes and its column
        // units.
        if (sign::esCodigoEfecto(text, i)) {
            clase = ClaseUnidad::Efecto;
            propios = sign::bytesEfecto(text[i + 1]);
            unidades = sign::unidadesEfecto(text[i + 1]);
            fin = i + 3;
        } else if (c == QLatin1Char(' ')) {
            clase = ClaseUnidad::Espacio;
            propios = espacio;
            unidades = propios.size();
        } else {
            propios = font.enviadas(c);
            // Separation follows only a glyph that sends bytes, so a lacking or blank glyph adds
            // no columns at all.
            blancas = propios.isEmpty() ? 0 : separation;
            unidades = propios.size() + blancas;
        }
        // Checked before anything is added: the unit that would overflow is left out and the loop
        // ends, even if later, smaller units would fit.
        if (agregado.unidades + unidades > lugar)
            break;
        agregado.unidades += unidades;
        sign::Unidad &unidad =
            lote.agregar(clase, clase == ClaseUnidad::Efecto ? text[i + 1].unicode() : c.unicode(),
                         propios, blancas);
        // posicion is the unit's start counted from 1; fin is the index just past it.
        unidad.posicion = qint32(i + 1);
        unidad.fin = qint32(fin);
        // This makes porcentaje floor(fin * 100 / largo): with largo 8 and fin 3 it rises to 37.
        // Empty text never enters the loop, so largo 0 is never reached.
        while (fin * 100 >= (porcentaje + 1) * largo)
            ++porcentaje;
        unidad.progreso = qint16(porcentaje);
        i = fin;
    }
    return agregado;
}

sign::Plan PlanTexto(const QString &text, const mdlArchivos::MedidaFuente &font, int separation,
                     int spaceColumns)
{
    sign::Plan plan;
    // One untitled run holds the whole text.
    plan.abrirTramo({});
    agregarTexto(plan, text, font, separation, spaceColumns);
    return plan;
}

sign::Plan PlanTexto(const QString &text, const QString &fontPath, int separation, int spaceColumns)
{
    return PlanTexto(text, mdlArchivos::MedidaFuente(fontPath), separation, spaceColumns);
}

sign::Plan planTotal(const Mensaje &mensaje, const QString &fontFolder)
{
    sign::Plan plan;
    mdlArchivos::FuentesDelMensaje fuentes(fontFolder);
    const qsizetype n = mensaje.paragraphs.size();
    const char fin = char(sign::byte::ParagraphEnd);
    // i counts from 1 so the headings read "párrafo 1 de n".
    for (qsizetype i = 1; i <= n; ++i) {
        const ParagraphRecord &p = mensaje.paragraphs.at(i - 1);
        if (p.ignore)
            continue;
        plan.abrirTramo(QStringLiteral("Grabando párrafo %1 de %2...").arg(i).arg(n),
                        QStringLiteral(" OK."), QStringLiteral("Párrafo %1 de %2").arg(i).arg(n));
        agregarTexto(plan, p.text, fuentes.fuente(p.fontFile), p.separation, mensaje.spaceColumns);
        // joined 0 means the paragraphs are separate, so each one ends with a paragraph-end byte.
        if (mensaje.joined == 0)
            plan.agregar(ClaseUnidad::Control, u'1', QByteArrayView(&fin, 1));
    }
    return plan;
}

DatosQueCaben datosQueCaben(const Mensaje &mensaje, const QString &fontFolder)
{
    DatosQueCaben datos;
    Recorte &recorte = datos.recorte;
    sign::Plan plan;
    mdlArchivos::FuentesDelMensaje fuentes(fontFolder);
    const char fin = char(sign::byte::ParagraphEnd);
    // Zero or negative counts change nothing; desde is set at the first paragraph cut and hasta
    // follows the latest one.
    const auto dejarFuera = [&recorte](qint64 columnas, int numero) {
        if (columnas <= 0)
            return;
        if (!recorte.hubo())
            recorte.desde = numero;
        recorte.hasta = numero;
        recorte.columnas += columnas;
    };
    for (qsizetype k = 0; k < mensaje.paragraphs.size(); ++k) {
        const ParagraphRecord &p = mensaje.paragraphs.at(k);
        if (p.ignore)
            continue;
        const int numero = int(k + 1);
        const mdlArchivos::MedidaFuente &fuente = fuentes.fuente(p.fontFile);
        // The paragraph-end byte counts as one column unit.
        const qint64 separador = mensaje.joined == 0 ? 1 : 0;
        // Once anything was cut, every later paragraph is only measured with unidadesTexto, never
        // planned.
        if (recorte.hubo()) { // past the cut: only counted
            dejarFuera(
                mdlArchivos::unidadesTexto(p.text, fuente, p.separation, mensaje.spaceColumns) +
                    separador,
                numero);
            continue;
        }
        const Agregado agregado =
            agregarTexto(plan, p.text, fuente, p.separation, mensaje.spaceColumns,
                         SignCapacity - recorte.mostradas);
        recorte.mostradas += agregado.unidades;
        // resto counts what of this paragraph did not go in.
        const qint64 resto = mdlArchivos::unidadesTexto(QStringView(p.text).sliced(agregado.hasta),
                                                        fuente, p.separation, mensaje.spaceColumns);
        // The end byte is added only when the whole paragraph fit and one more unit is free. For
        // example, a paragraph that fills the sign exactly leaves its separator out, recorded as 1
        // column of that paragraph.
        if (resto == 0 && separador == 1 && recorte.mostradas < SignCapacity) {
            plan.agregar(ClaseUnidad::Control, u'1', QByteArrayView(&fin, 1));
            recorte.mostradas += 1;
        } else {
            dejarFuera(resto + separador, numero);
        }
    }
    // Only the bytes are kept; the plan's runs and headings are dropped.
    datos.bytes = std::move(plan.bytes);
    return datos;
}

QString textoRecorte(const Recorte &recorte)
{
    if (!recorte.hubo())
        return {};
    // Singular wording only for exactly one column.
    const QString fuera = recorte.columnas == 1
                              ? QStringLiteral("queda fuera 1 columna")
                              : QStringLiteral("quedan fuera %1 columnas").arg(recorte.columnas);
    // One paragraph, two consecutive ones ("1 y 2"), or a range ("1 a 5").
    const QString parrafos =
        recorte.desde == recorte.hasta ? QStringLiteral("del párrafo %1").arg(recorte.desde)
        : recorte.hasta == recorte.desde + 1
            ? QStringLiteral("de los párrafos %1 y %2").arg(recorte.desde).arg(recorte.hasta)
            : QStringLiteral("de los párrafos %1 a %2").arg(recorte.desde).arg(recorte.hasta);
    return QStringLiteral("El mensaje excede la capacidad del cartel (%1 columnas): se muestran "
                          "las primeras %2; %3 %4.")
        .arg(SignCapacity)
        .arg(recorte.mostradas)
        .arg(fuera, parrafos);
}

sign::Plan planParcial(const QString &texto, const QString &seleccion, const QString &fontPath,
                       int separation, int spaceColumns)
{
    sign::Plan plan;
    // An empty selection records the whole paragraph in the editor under the "Párrafo actual"
    // heading.
    if (seleccion.isEmpty())
        plan.abrirTramo(QStringLiteral("Grabando párrafo actual..."), QStringLiteral("OK"),
                        QStringLiteral("Párrafo actual"));
    else
        plan.abrirTramo(QStringLiteral("Grabando selección: ") + seleccion, {},
                        QStringLiteral("Selección"));
    agregarTexto(plan, seleccion.isEmpty() ? texto : seleccion, mdlArchivos::MedidaFuente(fontPath),
                 separation, spaceColumns);
    return plan;
}

} // namespace message
