#pragma once

#include "sign/core/Plan.h"

#include <QString>

/// What the dot preview of the paragraph in the editor shows: the bytes its partial recording
/// would send, one cell each, and what each cell stands for.
namespace message
{

namespace mdlArchivos
{
class MedidaFuente;
}

struct Vista {
    sign::Plan plan;     ///< the text's units and bytes
    int columnas = 0;    ///< its column units (ContarColumnas)
    qint64 unidades = 0; ///< the same without ContarColumnas's ceiling
    QString sinDiseno;   ///< the characters the font has no glyph for, each once
};

/// The preview of `text` (line breaks CR LF) in `font`. With no font chosen yet
/// (`fuenteElegida` false) no character is listed as lacking a glyph.
Vista vistaParrafo(const QString &text, const mdlArchivos::MedidaFuente &font, bool fuenteElegida,
                   int separation, int spaceColumns);

/// The position in the text (line breaks CR LF) of the caret at `caret` in the editor's text,
/// whose line breaks are single characters.
qsizetype posicionEnTexto(QStringView editorText, qsizetype caret);

/// The cell the caret at text position `posicion` stands before: the first byte of the first
/// unit its text ends after; the end of the bytes when none.
qsizetype celdaDelCaret(const sign::Plan &plan, qsizetype posicion);

/// What cell `celda` stands for when pointed at: a glyph's column, a separation, a space, an
/// effect; empty outside the cells.
QString etiquetaCelda(const sign::Plan &plan, qsizetype celda);

} // namespace message
