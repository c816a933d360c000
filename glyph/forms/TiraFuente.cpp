#include "glyph/forms/TiraFuente.h"

#include "glyph/core/GlyphGrid.h"
#include "glyph/core/mdlArchivos.h"
#include "shared/render/DibujoCartel.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace glyph
{

namespace
{

constexpr int kMargen = 2;    // between a cell's edge and its drawing
constexpr int kAncho = 33;    // a cell's natural width: ten dots at a pitch of 3 and its margins
constexpr int kAlto = 37;     // a cell's natural height: seven dots, the label and the margins
constexpr int kEtiqueta = 11; // the label's pixel size in a cell of natural size

QFont conTamano(QFont f, int pixeles)
{
    f.setPixelSize(pixeles);
    return f;
}

// The pitch of the dots in a cell: they take what the label leaves, at one pitch across and down.
qreal pasoEn(QSizeF celda, int altoEtiqueta)
{
    return std::min((celda.width() - 2 * kMargen) / Columnas,
                    (celda.height() - altoEtiqueta - 2 * kMargen - 2) / Filas);
}

} // namespace

TiraFuente::TiraFuente(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("Caracteres del archivo de trabajo. Haga clic sobre uno para "
                              "elegirlo en la lista; los grises no están en el archivo."));
    setAccessibleName(QStringLiteral("Caracteres del archivo de trabajo"));
    connect(&m_vigia, &shared::Vigia::cambio, this, [this] {
        vigilar();
        refrescar();
    });
}

void TiraFuente::setCaracteres(const QStringList &caracteres)
{
    m_caracteres = caracteres;
    m_elegido = -1;
    elegirColumnas();
    refrescar();
}

void TiraFuente::setArchivo(const QString &ruta)
{
    m_propuestas = false;
    m_ruta = ruta;
    vigilar();
    refrescar();
}

// Watches the file and its folder: a store replaces the file with a new one, which a watch on
// the old file alone would miss, and a file made or removed shows only in its folder.
void TiraFuente::vigilar()
{
    QStringList rutas;
    if (!m_ruta.isEmpty()) {
        const QFileInfo info(m_ruta);
        if (info.isFile())
            rutas << info.absoluteFilePath();
        if (QFileInfo(info.absolutePath()).isDir())
            rutas << info.absolutePath();
    }
    m_vigia.vigilar(rutas);
}

void TiraFuente::refrescar()
{
    if (!m_propuestas) {
        m_glifos = m_ruta.isEmpty() ? QList<std::optional<shared::Glifo>>(m_caracteres.size())
                                    : mdlArchivos::glifosDelArchivo(m_ruta, m_caracteres);
    }
    update();
    Q_EMIT refrescada();
}

void TiraFuente::setPropuestas(const QList<std::optional<shared::Glifo>> &glifos)
{
    m_ruta.clear();
    vigilar();
    m_propuestas = true;
    m_glifos = glifos;
    m_glifos.resize(m_caracteres.size());
    m_cortados.clear();
    m_seleccion.clear();
    refrescar();
}

void TiraFuente::setCortados(const QList<bool> &cortados)
{
    m_cortados = cortados;
    update();
}

void TiraFuente::setSeleccion(const QList<bool> &seleccion)
{
    m_seleccion = seleccion;
    update();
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

std::optional<shared::Glifo> TiraFuente::glifo(int indice) const
{
    return indice >= 0 && indice < m_glifos.size() ? m_glifos[indice] : std::nullopt;
}

int TiraFuente::filas(int columnas) const
{
    return std::max(1, (cantidad() + columnas - 1) / columnas);
}

int TiraFuente::filas() const
{
    return filas(m_columnas);
}

// As many as 13 cells in a row; fewer where the strip is tall enough that fewer, larger cells
// show the dots larger. At its natural size the strip keeps its 13.
void TiraFuente::elegirColumnas()
{
    const int alto = QFontMetrics(conTamano(font(), kEtiqueta)).height();
    int mejor = CeldasPorFila;
    qreal mejorPaso = 0;
    for (int n = CeldasPorFila; n >= 1; --n) {
        const qreal paso = pasoEn(QSizeF(qreal(width()) / n, qreal(height()) / filas(n)), alto);
        if (paso > mejorPaso + 0.01) {
            mejor = n;
            mejorPaso = paso;
        }
    }
    m_columnas = mejor;
}

QRect TiraFuente::celda(int indice) const
{
    if (indice < 0 || indice >= cantidad())
        return {};
    const int fila = indice / m_columnas;
    const int columna = indice % m_columnas;
    const int x0 = width() * columna / m_columnas;
    const int x1 = width() * (columna + 1) / m_columnas;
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
    return {CeldasPorFila * kAncho, filas(CeldasPorFila) * kAlto};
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
QColor TiraFuente::colorCortado()
{
    return QColor(0xff, 0x4d, 0x3a);
}

void TiraFuente::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elegirColumnas();
}

void TiraFuente::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), colorFondo());
    p.setRenderHint(QPainter::Antialiasing);
    // The label grows with the dots, from its natural size, and stays smaller than the drawing.
    const QSizeF tamano(qreal(width()) / m_columnas, qreal(height()) / filas());
    const qreal pasoNatural = pasoEn(tamano, QFontMetrics(conTamano(font(), kEtiqueta)).height());
    const QFont etiqueta =
        conTamano(font(), std::clamp(int(std::lround(2.2 * pasoNatural)), kEtiqueta, 18));
    p.setFont(etiqueta);
    const int altoEtiqueta = QFontMetrics(etiqueta).height();

    for (int i = 0; i < cantidad(); ++i) {
        const QRect c = celda(i);
        const qreal paso = pasoEn(c.size(), altoEtiqueta);
        const qreal diametro = paso * 0.8;
        const qreal x0 = c.left() + (c.width() - paso * Columnas) / 2.0;
        // The drawing and its label stand in the middle of a cell taller than they need.
        const qreal sobra = c.height() - (paso * Filas + altoEtiqueta + 2 * kMargen + 2);
        const qreal y0 = c.top() + kMargen + 1 + std::max<qreal>(0, sobra / 2);
        const std::optional<shared::Glifo> &g = m_glifos.value(i);
        // Each character stands in a box of its own, a little lighter than the ground.
        p.setPen(Qt::NoPen);
        p.setBrush(g ? colorCelda() : colorCelda().darker(115));
        p.drawRoundedRect(QRectF(c).adjusted(1, 1, -1, -1), 3, 3);
        if (g) {
            const GlyphGrid puntos = grillaDeGlifo(*g);
            p.setPen(Qt::NoPen);
            for (int r = 1; r <= Filas; ++r) {
                for (int col = 1; col <= Columnas; ++col) {
                    p.setBrush(puntos.at(r, col) ? colorEncendido() : colorApagado());
                    p.drawEllipse(QRectF(x0 + paso * (col - 1) + (paso - diametro) / 2,
                                         y0 + paso * (r - 1) + (paso - diametro) / 2, diametro,
                                         diametro));
                }
            }
        }
        const QRect rotulo(c.left(), int(y0 + paso * Filas) + 1, c.width(), altoEtiqueta);
        p.setPen(g ? colorEtiqueta() : colorAusente());
        p.drawText(rotulo, Qt::AlignHCenter | Qt::AlignTop, m_caracteres[i]);
        // A cell left out of the choice is dimmed, so that what is taken stands out.
        if (!m_seleccion.isEmpty() && !m_seleccion.value(i)) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x1e, 0x16, 0x12, 190));
            p.drawRoundedRect(QRectF(c).adjusted(1, 1, -1, -1), 3, 3);
        }
        if (m_cortados.value(i)) {
            // A corner cut off the cell's top right.
            const qreal lado = std::max<qreal>(6, c.width() / 4.0);
            const QPointF esquina(c.right() - 1, c.top() + 1);
            const QPointF triangulo[] = {esquina, esquina - QPointF(lado, 0),
                                         esquina + QPointF(0, lado)};
            p.setPen(Qt::NoPen);
            p.setBrush(colorCortado());
            p.drawPolygon(triangulo, 3);
        }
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

// The second press of a double-click chooses as a click does, then asks for the character.
void TiraFuente::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int indice = indiceEn(event->position().toPoint());
    if (indice >= 0)
        Q_EMIT caracterPedido(indice);
}

} // namespace glyph
