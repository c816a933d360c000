/*
 * Builds the dot preview of a paragraph: vistaParrafo plans the text into units and bytes and
 * totals their column units, and the other functions map between the editor's caret, positions in
 * the CR LF text and plan cells. posicionEnTexto's result feeds celdaDelCaret, while etiquetaCelda
 * goes from a cell back to the unit covering it.
 */
#include "message/core/Vista.h"

#include "message/core/Planes.h"
#include "message/core/mdlArchivos.h"
#include "message/core/mdlParrafos.h"
#include "sign/core/Efectos.h"

#include <algorithm>

namespace message
{

Vista vistaParrafo(const QString &text, const mdlArchivos::MedidaFuente &font, bool fuenteElegida,
                   int separation, int spaceColumns)
{
    Vista vista;
    vista.plan = PlanTexto(text, font, separation, spaceColumns);
    // The count and the characters without a glyph are read off the plan's units, one for
    // each character, space and effect code, as ContarColumnas and caracteresSinDiseno read
    // the text: a character counts the columns it sends and its separation, a space its
    // columns, an effect code its units.
    qint64 columnas = 0;
    for (const sign::Unidad &u : std::as_const(vista.plan.unidades)) {
        if (u.clase == sign::ClaseUnidad::Efecto) {
            columnas += sign::unidadesEfecto(QChar(u.caracter));
            continue;
        }
        columnas += u.total();
        // Only a character unit sending no columns is checked, and each such character is listed
        // once.
        if (fuenteElegida && u.columnas == 0 && u.clase == sign::ClaseUnidad::Caracter &&
            mdlArchivos::sinDiseno(QChar(u.caracter), font) &&
            !vista.sinDiseno.contains(QChar(u.caracter)))
            vista.sinDiseno += QChar(u.caracter);
    }
    vista.unidades = columnas;
    // Held at MaxCount as ContarColumnas holds it, while unidades keeps the full total.
    vista.columnas = int(std::min<qint64>(columnas, MaxCount));
    return vista;
}

qsizetype posicionEnTexto(QStringView editorText, qsizetype caret)
{
    // A caret outside the text is held to its ends.
    const qsizetype hasta = std::clamp<qsizetype>(caret, 0, editorText.size());
    // Each single-character line break before the caret becomes CR LF, one position more: caret 5
    // in "ab\ncd" gives 6.
    return hasta + editorText.first(hasta).count(QLatin1Char('\n'));
}

qsizetype celdaDelCaret(const sign::Plan &plan, qsizetype posicion)
{
    const qsizetype k = plan.unidadTrasPosicion(posicion);
    // A caret past every unit stands at the end of the bytes.
    return k < plan.unidades.size() ? plan.unidades.at(k).desde : plan.bytes.size();
}

QString etiquetaCelda(const sign::Plan &plan, qsizetype celda)
{
    const qsizetype k = plan.unidadDeCelda(celda);
    if (k < 0)
        return {};
    const sign::Unidad &unidad = plan.unidades.at(k);
    const QChar caracter(unidad.caracter);
    // For a glyph of 5 columns, offsets 0 to 4 label "columna 1" to "columna 5", and offset 5
    // onward labels the separation.
    const qsizetype columna = celda - unidad.desde;
    switch (unidad.clase) {
    case sign::ClaseUnidad::Efecto:
        if (const sign::Efecto *efecto = sign::buscarEfecto(caracter))
            return QStringLiteral("Efecto %1").arg(efecto->entrada());
        return QStringLiteral("Efecto desconocido <%1>").arg(caracter);
    case sign::ClaseUnidad::Espacio:
        return QStringLiteral("Espacio");
    case sign::ClaseUnidad::Caracter:
        if (columna >= unidad.columnas)
            return QStringLiteral("Separación tras «%1»").arg(caracter);
        return QStringLiteral("«%1», columna %2").arg(caracter).arg(columna + 1);
    // Digit and control units get an empty label.
    case sign::ClaseUnidad::Digito:
    case sign::ClaseUnidad::Control:
        break;
    }
    return {};
}

} // namespace message
