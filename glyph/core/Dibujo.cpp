/*
 * Each edit builds a new grid and hands it to setGrid, which stores it and emits cambiado only
 * when it differs, so an edit that changes nothing sends no signal. m_grabado is what sinGrabar
 * compares against, and only leer and alDia set it.
 */
#include "glyph/core/Dibujo.h"

#include "glyph/core/TextoDibujo.h"

#include <QMimeData>

namespace glyph
{

Dibujo::Dibujo(QObject *parent) : QObject(parent) {}

void Dibujo::setGrid(const GlyphGrid &grid)
{
    if (grid == m_grid)
        return;
    m_grid = grid;
    Q_EMIT cambiado();
}

void Dibujo::set(int r, int c, bool on)
{
    // Works on a copy so that the change passes through setGrid's comparison and signal.
    GlyphGrid grid = m_grid;
    grid.set(r, c, on);
    setGrid(grid);
}

void Dibujo::cambiar(qint16 valor)
{
    setGrid(GlyphGrid::filled(valor != 0));
}

void Dibujo::transformar(Transformacion transformacion)
{
    setGrid(transformacion(m_grid));
}

void Dibujo::leer(const shared::Glifo &glifo)
{
    setGrid(grillaDeGlifo(glifo));
    // Called after setGrid, so the measure becomes the glyph just shown.
    alDia();
}

void Dibujo::alDia()
{
    m_grabado = m_grid;
}

bool Dibujo::sinGrabar() const
{
    // A blank grid never counts: reading a glyph and then clearing it leaves nothing unsaved.
    return m_grid != m_grabado && m_grid != GlyphGrid();
}

std::unique_ptr<QMimeData> Dibujo::copia(const QString &caracter) const
{
    auto datos = std::make_unique<QMimeData>();
    datos->setText(dibujoComoTexto(m_grid, caracter));
    datos->setData(QString::fromLatin1(kTipoMimeDibujo), dibujoComoDatos(m_grid));
    return datos;
}

QString Dibujo::pegar(const QMimeData *datos)
{
    std::optional<GlyphGrid> pegado;
    if (datos && datos->hasFormat(QString::fromLatin1(kTipoMimeDibujo)))
        pegado = dibujoDeDatos(datos->data(QString::fromLatin1(kTipoMimeDibujo)));
    if (!pegado) {
        const QString texto = datos ? datos->text() : QString();
        if (texto.trimmed().isEmpty())
            return QStringLiteral("El portapapeles no tiene un dibujo para pegar.");
        QString error;
        pegado = dibujoDeTexto(texto, &error);
        if (!pegado)
            return error;
    }
    // Reached only with a grid in hand, so a refused paste leaves the drawing unchanged and
    // signals nothing.
    setGrid(*pegado);
    return {};
}

} // namespace glyph
