#include "glyph/forms/TiraFuente.h"

#include "glyph/core/GlyphGrid.h"
#include "glyph/core/mdlArchivos.h"
#include "shared/forms/DibujoCartel.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace glyph
{

namespace
{

constexpr int kMargen = 2; // between a cell's edge and its drawing
constexpr int kAncho = 33; // a cell's natural width: ten dots at a pitch of 3 and its margins
constexpr int kAlto = 37;  // a cell's natural height: seven dots, the label and the margins

} // namespace

TiraFuente::TiraFuente(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("Caracteres del archivo de trabajo. Haga click sobre uno para "
                              "elegirlo en la lista; los grises no están en el archivo."));
    setAccessibleName(QStringLiteral("Caracteres del archivo de trabajo"));
    connect(&m_vigia, &QFileSystemWatcher::fileChanged, this, [this] {
        vigilar();
        refrescar();
    });
    connect(&m_vigia, &QFileSystemWatcher::directoryChanged, this, [this] {
        vigilar();
        refrescar();
    });
}

void TiraFuente::setCaracteres(const QStringList &caracteres)
{
    m_caracteres = caracteres;
    m_elegido = -1;
    refrescar();
}

void TiraFuente::setArchivo(const QString &ruta)
{
    m_ruta = ruta;
    vigilar();
    refrescar();
}

// Watches the file and its folder: a store replaces the file with a new one, which a watch on
// the old file alone would miss, and a file made or removed shows only in its folder.
void TiraFuente::vigilar()
{
    if (!m_vigia.files().isEmpty())
        m_vigia.removePaths(m_vigia.files());
    if (!m_vigia.directories().isEmpty())
        m_vigia.removePaths(m_vigia.directories());
    if (m_ruta.isEmpty())
        return;
    const QFileInfo info(m_ruta);
    if (info.isFile())
        m_vigia.addPath(info.absoluteFilePath());
    if (QFileInfo(info.absolutePath()).isDir())
        m_vigia.addPath(info.absolutePath());
}

void TiraFuente::refrescar()
{
    m_glifos = m_ruta.isEmpty() ? QList<std::optional<shared::Glyph>>(m_caracteres.size())
                                : mdlArchivos::glifosDelArchivo(m_ruta, m_caracteres);
    update();
    Q_EMIT refrescada();
}

int TiraFuente::presentes() const
{
    return int(std::count_if(m_glifos.begin(), m_glifos.end(),
                             [](const auto &g) { return g.has_value(); }));
}

void TiraFuente::setElegido(int indice)
{
    indice = indice >= 0 && indice < cantidad() ? indice : -1;
    if (indice == m_elegido)
        return;
    m_elegido = indice;
    update();
}

std::optional<shared::Glyph> TiraFuente::glifo(int indice) const
{
    return indice >= 0 && indice < m_glifos.size() ? m_glifos[indice] : std::nullopt;
}

int TiraFuente::filas() const
{
    return std::max(1, (cantidad() + Columnas - 1) / Columnas);
}

QRect TiraFuente::celda(int indice) const
{
    if (indice < 0 || indice >= cantidad())
        return {};
    const int fila = indice / Columnas;
    const int columna = indice % Columnas;
    const int x0 = width() * columna / Columnas;
    const int x1 = width() * (columna + 1) / Columnas;
    const int y0 = height() * fila / filas();
    const int y1 = height() * (fila + 1) / filas();
    return {x0, y0, x1 - x0, y1 - y0};
}

int TiraFuente::indiceEn(QPoint punto) const
{
    for (int i = 0; i < cantidad(); ++i) {
        if (celda(i).contains(punto))
            return i;
    }
    return -1;
}

QSize TiraFuente::sizeHint() const
{
    return {Columnas * kAncho, filas() * kAlto};
}

QColor TiraFuente::colorFondo()
{
    return QColor(0x1e, 0x16, 0x12);
}
QColor TiraFuente::colorCelda()
{
    return QColor(0x2e, 0x23, 0x1d);
}
// The dots are the sign's own colours, as the previews draw them.
QColor TiraFuente::colorEncendido()
{
    return shared::colorPuntoEncendido();
}
QColor TiraFuente::colorApagado()
{
    return shared::colorPuntoApagado();
}
QColor TiraFuente::colorEtiqueta()
{
    return QColor(0xff, 0xe4, 0xb0);
}
QColor TiraFuente::colorAusente()
{
    return QColor(0x85, 0x7d, 0x78);
}

QFont TiraFuente::fuenteEtiqueta() const
{
    QFont f = font();
    f.setPixelSize(11);
    return f;
}

void TiraFuente::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), colorFondo());
    p.setRenderHint(QPainter::Antialiasing);
    const QFont etiqueta = fuenteEtiqueta();
    p.setFont(etiqueta);
    const int altoEtiqueta = QFontMetrics(etiqueta).height();

    for (int i = 0; i < cantidad(); ++i) {
        const QRect c = celda(i);
        // The dots take what the label leaves, at one pitch across and down.
        const qreal paso = std::min(qreal(c.width() - 2 * kMargen) / Cols,
                                    qreal(c.height() - altoEtiqueta - 2 * kMargen - 2) / Rows);
        const qreal diametro = paso * 0.8;
        const qreal x0 = c.left() + (c.width() - paso * Cols) / 2.0;
        const qreal y0 = c.top() + kMargen + 1;
        const std::optional<shared::Glyph> &g = m_glifos.value(i);
        // Each character stands in a box of its own, a little lighter than the ground.
        p.setPen(Qt::NoPen);
        p.setBrush(g ? colorCelda() : colorCelda().darker(115));
        p.drawRoundedRect(QRectF(c).adjusted(1, 1, -1, -1), 3, 3);
        if (g) {
            const GlyphGrid puntos = glyphToGrid(*g);
            p.setPen(Qt::NoPen);
            for (int r = 1; r <= Rows; ++r) {
                for (int col = 1; col <= Cols; ++col) {
                    p.setBrush(puntos.at(r, col) ? colorEncendido() : colorApagado());
                    p.drawEllipse(QRectF(x0 + paso * (col - 1) + (paso - diametro) / 2,
                                         y0 + paso * (r - 1) + (paso - diametro) / 2, diametro,
                                         diametro));
                }
            }
        }
        const QRect rotulo(c.left(), int(y0 + paso * Rows) + 1, c.width(), altoEtiqueta);
        p.setPen(g ? colorEtiqueta() : colorAusente());
        p.drawText(rotulo, Qt::AlignHCenter | Qt::AlignTop, m_caracteres[i]);
        if (i == m_elegido) {
            p.setPen(QPen(QColor(0x5a, 0x9c, 0xff), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(c).adjusted(1, 1, -1, -1), 3, 3);
        }
    }
}

void TiraFuente::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int indice = indiceEn(event->position().toPoint());
    if (indice >= 0)
        Q_EMIT caracterElegido(indice);
}

} // namespace glyph
