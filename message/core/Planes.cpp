#include "message/core/Planes.h"

#include "message/core/mdlArchivos.h"
#include "sign/core/Efectos.h"
#include "sign/core/Lenguaje.h"

#include <algorithm>

namespace message
{

using sign::ClaseUnidad;

void agregarTexto(sign::Plan &plan, const QString &text, const mdlArchivos::MedidaFuente &font,
                  int separation, int spaceColumns)
{
    const QByteArray espacio(std::max(spaceColumns, 0), char(sign::byte::BlankColumn));
    const qint64 largo = text.size();
    qint64 porcentaje = 0; // of the text ended so far, rounded down; it only grows
    // A glyph and its separation rarely pass seven bytes.
    sign::Plan::Lote lote(plan, text.size(), 7 * text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        sign::Unidad *unidad;
        qsizetype fin = i + 1;
        if (sign::esCodigoEfecto(text, i)) {
            const QChar letra = text[i + 1];
            unidad = &lote.agregar(ClaseUnidad::Efecto, letra.unicode(), sign::bytesEfecto(letra));
            fin = i + 3;
        } else if (c == QLatin1Char(' ')) {
            unidad = &lote.agregar(ClaseUnidad::Espacio, c.unicode(), espacio);
        } else {
            const QByteArrayView columnas = font.enviadas(c);
            unidad = &lote.agregar(ClaseUnidad::Caracter, c.unicode(), columnas,
                                   columnas.isEmpty() ? 0 : separation);
        }
        unidad->posicion = qint32(i + 1);
        unidad->fin = qint32(fin);
        while (fin * 100 >= (porcentaje + 1) * largo)
            ++porcentaje;
        unidad->progreso = qint16(porcentaje);
        i = fin;
    }
}

sign::Plan PlanTexto(const QString &text, const mdlArchivos::MedidaFuente &font, int separation,
                     int spaceColumns)
{
    sign::Plan plan;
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
    for (qsizetype i = 1; i <= n; ++i) {
        const ParagraphRecord &p = mensaje.paragraphs.at(i - 1);
        if (p.ignore)
            continue;
        plan.abrirTramo(QStringLiteral("Grabando párrafo %1 de %2...").arg(i).arg(n),
                        QStringLiteral(" OK."), QStringLiteral("Párrafo %1 de %2").arg(i).arg(n));
        agregarTexto(plan, p.text, fuentes.fuente(p.fontFile), p.separation, mensaje.spaceColumns);
        if (mensaje.joined == 0)
            plan.agregar(ClaseUnidad::Control, u'1', QByteArrayView(&fin, 1));
    }
    return plan;
}

sign::Plan planParcial(const QString &texto, const QString &seleccion, const QString &fontPath,
                       int separation, int spaceColumns)
{
    sign::Plan plan;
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
