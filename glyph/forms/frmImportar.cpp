/*
 * Imports designs from a desktop font into one work font file. The constructor builds the
 * controls, reads which of the editor's characters the work file already holds, and shows the
 * prompt to choose a font. Choosing a file goes through abrir to renderizar, which runs
 * importacion::importar with the threshold and capitals options, fills the strip and calls
 * actualizar. actualizar recomputes the summary, the strip's dimming, the count and whether
 * "Importar" is enabled, all from aTomar, which applies the chosen option to the usable proposals.
 * cmdImportar_Click confirms, stores through importacion::guardar and keeps the stored characters
 * in m_guardados; on failure the dialog stays open and re-reads the work file.
 */
#include "glyph/forms/frmImportar.h"

#include "glyph/core/mdlArchivos.h"
#include "glyph/forms/TiraFuente.h"
#include "shared/forms/Anclas.h"
#include "shared/forms/MsgBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace glyph
{

using shared::MsgBox;
using shared::MsgBoxButtons;
using shared::MsgBoxResult;

namespace
{

// The folder the font chooser opens first while no font has been chosen; cmdElegir_Click falls
// back to the home folder when it is not a directory.
const QString kCarpetaTipografias = QStringLiteral("/usr/share/fonts");

/// "1 dibujo", "2 dibujos".
QString dibujos(int n)
{
    return n == 1 ? QStringLiteral("1 dibujo") : QStringLiteral("%1 dibujos").arg(n);
}

/// "Se guardará" or "Se guardarán", and the like, for `n` designs.
QString se(const char *singular, const char *plural, int n)
{
    // The two forms are read as UTF-8 because they carry accents; se("guardará", "guardarán", 2)
    // gives "Se guardarán".
    return QStringLiteral("Se ") + QString::fromUtf8(n == 1 ? singular : plural);
}

/// Why storing stopped, to follow a colon.
QString motivoDe(const importacion::Guardado &g)
{
    using mdlArchivos::Resultado;
    // A message that comes with the store's result takes precedence over the generic text for its
    // result code.
    if (!g.motivo.isEmpty())
        return g.motivo;
    switch (g.resultado) {
    case Resultado::NoExiste:
        return QStringLiteral("el archivo no existe");
    case Resultado::Inaccesible:
        return QStringLiteral("no se puede leer el archivo");
    case Resultado::FormatoInadecuado:
        return QStringLiteral("el archivo no tiene el formato adecuado");
    case Resultado::Lleno:
        return QStringLiteral("el archivo está lleno: no admite más caracteres");
    case Resultado::SoloLectura:
        return QStringLiteral("el archivo o su carpeta son de solo lectura");
    // Every other result code reads as a failure to write.
    default:
        return QStringLiteral("no se pudo escribir el archivo");
    }
}

} // namespace

// m_caracteres is taken once; its order fixes the index shared by the strip's cells, the
// proposals, m_enArchivo and m_elegidos.
frmImportar::frmImportar(const QString &carpeta, const QString &nombre, QWidget *parent)
    : QDialog(parent), m_carpeta(carpeta), m_nombre(nombre),
      m_caracteres(mdlArchivos::caracteresEditables())
{
    setObjectName(QStringLiteral("frmImportar"));
    setWindowTitle(QStringLiteral("Importar de una tipografía a la fuente «%1»").arg(nombre));
    crearControles();
    // m_enArchivo must be filled before actualizar, which counts replacements from it; with no
    // font chosen yet, actualizar shows the prompt.
    leerArchivo();
    actualizar();
}

void frmImportar::crearControles()
{
    // The controls in a scroll area, which scrolls where the screen is smaller than their layout
    // (a small screen, a large scale); the row of the count and the buttons under it, always in
    // view. The two are spaced and edged as the window's own layout.
    auto *marco = new QVBoxLayout(this);
    const QMargins borde = marco->contentsMargins();
    // The outer layout keeps only its bottom margin, so the scroll area touches the window's top
    // and sides; the other margins go to the scrolled client and to the footer row instead.
    marco->setContentsMargins(0, 0, 0, borde.bottom());
    auto *desplazable = new shared::Desplazable(this);
    marco->addWidget(desplazable, 1);
    auto *cliente = new QWidget;
    cliente->setObjectName(QStringLiteral("cliente"));
    auto *raiz = new QVBoxLayout(cliente);
    raiz->setContentsMargins(borde.left(), borde.top(), borde.right(), 0);
    raiz->setSpacing(marco->spacing());
    // In the window before any control is made: the keys go through the controls in the order
    // they are made.
    desplazable->setWidget(cliente);

    auto *fila = new QHBoxLayout;
    auto *lblTipografia = new QLabel(QStringLiteral("&Tipografía:"), this);
    txtTipografia = new QLineEdit(this);
    txtTipografia->setObjectName(QStringLiteral("txtTipografia"));
    // Read-only: the path shown changes only through abrir.
    txtTipografia->setReadOnly(true);
    txtTipografia->setPlaceholderText(QStringLiteral("Ninguna: pulse «Elegir...»"));
    lblTipografia->setBuddy(txtTipografia);
    cmdElegir = new QPushButton(QStringLiteral("&Elegir..."), this);
    cmdElegir->setObjectName(QStringLiteral("cmdElegir"));
    // Not auto-default, so Enter keeps going to "Importar", the default button, even while this
    // button has focus.
    cmdElegir->setAutoDefault(false);
    cmdElegir->setToolTip(QStringLiteral("Elige un archivo de tipografía: TrueType, OpenType, "
                                         "BDF o PCF."));
    fila->addWidget(lblTipografia);
    fila->addWidget(txtTipografia, 1);
    fila->addWidget(cmdElegir);
    raiz->addLayout(fila);

    lblDescripcion = new QLabel(this);
    lblDescripcion->setObjectName(QStringLiteral("lblDescripcion"));
    lblDescripcion->setWordWrap(true);
    raiz->addWidget(lblDescripcion);
    lblAvisos = new QLabel(this);
    lblAvisos->setObjectName(QStringLiteral("lblAvisos"));
    lblAvisos->setWordWrap(true);
    lblAvisos->setVisible(false);
    raiz->addWidget(lblAvisos);

    fraContorno = new QGroupBox(QStringLiteral("Tipografía de contorno"), this);
    fraContorno->setObjectName(QStringLiteral("fraContorno"));
    auto *opciones = new QVBoxLayout(fraContorno);
    auto *filaUmbral = new QHBoxLayout;
    auto *lblUmbral = new QLabel(QStringLiteral("&Umbral:"), fraContorno);
    sldUmbral = new QSlider(Qt::Horizontal, fraContorno);
    sldUmbral->setObjectName(QStringLiteral("sldUmbral"));
    spnUmbral = new QSpinBox(fraContorno);
    spnUmbral->setObjectName(QStringLiteral("spnUmbral"));
    sldUmbral->setRange(1, 99);
    spnUmbral->setRange(1, 99);
    spnUmbral->setSuffix(QStringLiteral(" %"));
    // Both controls start at the importer's default threshold, and they are set before the
    // connections below, so construction renders nothing.
    sldUmbral->setValue(importacion::Opciones{}.umbral);
    spnUmbral->setValue(importacion::Opciones{}.umbral);
    lblUmbral->setBuddy(spnUmbral);
    const QString ayudaUmbral =
        QStringLiteral("Un punto se enciende donde la letra cubre al menos esta parte de su lugar: "
                       "más alto, trazos más finos; más bajo, más gruesos.");
    for (QWidget *w : {static_cast<QWidget *>(sldUmbral), static_cast<QWidget *>(spnUmbral)})
        w->setToolTip(ayudaUmbral);
    chkMayusculas =
        new QCheckBox(QStringLiteral("Las &mayúsculas ocupan las 7 filas"), fraContorno);
    chkMayusculas->setObjectName(QStringLiteral("chkMayusculas"));
    chkMayusculas->setChecked(importacion::Opciones{}.mayusculas);
    chkMayusculas->setToolTip(QStringLiteral(
        "Las mayúsculas llenan la altura del cartel; se cortan las colas de g, j, p, q, y y los "
        "acentos que suben más."));
    filaUmbral->addWidget(lblUmbral);
    filaUmbral->addWidget(sldUmbral, 1);
    filaUmbral->addWidget(spnUmbral);
    opciones->addLayout(filaUmbral);
    opciones->addWidget(chkMayusculas);
    auto *lblSinMayusculas = new QLabel(
        QStringLiteral("Sin marcar, entra la letra entera, con sus colas y sus acentos, pero las "
                       "mayúsculas quedan de 4 o 5 puntos de alto y muchas letras no se leen."),
        fraContorno);
    lblSinMayusculas->setObjectName(QStringLiteral("lblSinMayusculas"));
    lblSinMayusculas->setWordWrap(true);
    opciones->addWidget(lblSinMayusculas);
    // The strip on the left; the options, what the font lacks and the choice on the right.
    auto *centro = new QHBoxLayout;
    auto *derecha = new QVBoxLayout;
    derecha->addWidget(fraContorno);

    tiraPropuestas = new TiraFuente(this);
    tiraPropuestas->setObjectName(QStringLiteral("tiraPropuestas"));
    tiraPropuestas->setCaracteres(m_caracteres);
    // An empty list of proposals: the strip follows no file and every cell is empty until a font
    // is read.
    tiraPropuestas->setPropuestas({});
    tiraPropuestas->setToolTip(QStringLiteral(
        "Los dibujos que propone la tipografía. Los vacíos no están en ella; la esquina roja "
        "marca los cortados a 10 columnas. Los que se ven apagados no se guardan: un clic elige o "
        "quita un carácter."));
    tiraPropuestas->setAccessibleName(QStringLiteral("Dibujos de la tipografía"));
    // The strip never shrinks below its natural size; extra room makes its cells larger.
    tiraPropuestas->setMinimumSize(tiraPropuestas->sizeHint());
    tiraPropuestas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    centro->addWidget(tiraPropuestas, 1);
    centro->addLayout(derecha);
    raiz->addLayout(centro, 1);

    lblFaltan = new QLabel(this);
    lblFaltan->setObjectName(QStringLiteral("lblFaltan"));
    lblFaltan->setWordWrap(true);
    derecha->addWidget(lblFaltan);
    lblCortados = new QLabel(this);
    lblCortados->setObjectName(QStringLiteral("lblCortados"));
    lblCortados->setWordWrap(true);
    derecha->addWidget(lblCortados);

    fraTomar = new QGroupBox(QStringLiteral("Caracteres que se guardan"), this);
    fraTomar->setObjectName(QStringLiteral("fraTomar"));
    auto *tomar = new QVBoxLayout(fraTomar);
    optTodos = new QRadioButton(QStringLiteral("T&odos los que tiene la tipografía"), fraTomar);
    optTodos->setObjectName(QStringLiteral("optTodos"));
    optFaltan = new QRadioButton(QStringLiteral("&Sólo los que le faltan a la fuente"), fraTomar);
    optFaltan->setObjectName(QStringLiteral("optFaltan"));
    optElegidos = new QRadioButton(QStringLiteral("&Los elegidos en la tira"), fraTomar);
    optElegidos->setObjectName(QStringLiteral("optElegidos"));
    grpTomar = new QButtonGroup(this);
    // The button ids are the Toma values, so toma() turns checkedId straight back into the option.
    grpTomar->addButton(optTodos, int(Toma::Todos));
    grpTomar->addButton(optFaltan, int(Toma::Faltan));
    grpTomar->addButton(optElegidos, int(Toma::Elegidos));
    optTodos->setChecked(true);
    for (QRadioButton *o : {optTodos, optFaltan, optElegidos})
        tomar->addWidget(o);
    auto *lblClic =
        new QLabel(QStringLiteral("Un clic en un carácter de la tira lo elige o lo quita."), this);
    lblClic->setWordWrap(true);
    tomar->addWidget(lblClic);
    derecha->addWidget(fraTomar);
    derecha->addStretch(1);

    auto *pie = new QHBoxLayout;
    lblCuenta = new QLabel(this);
    lblCuenta->setObjectName(QStringLiteral("lblCuenta"));
    lblCuenta->setWordWrap(true);
    cmdImportar = new QPushButton(QStringLiteral("&Importar"), this);
    cmdImportar->setObjectName(QStringLiteral("cmdImportar"));
    cmdImportar->setDefault(true);
    cmdCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar->setAutoDefault(false);
    pie->addWidget(lblCuenta, 1);
    pie->addWidget(cmdImportar);
    pie->addWidget(cmdCancelar);
    pie->setContentsMargins(borde.left(), 0, borde.right(), 0);
    marco->addLayout(pie);

    connect(cmdElegir, &QPushButton::clicked, this, &frmImportar::cmdElegir_Click);
    connect(cmdImportar, &QPushButton::clicked, this, &frmImportar::cmdImportar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The slider and the box show one value; the box's change renders the font again.
    connect(sldUmbral, &QSlider::valueChanged, spnUmbral, &QSpinBox::setValue);
    // The loop between slider and box stops because each emits valueChanged only when its value
    // really changes; only the box renders, so a slider move renders once.
    connect(spnUmbral, &QSpinBox::valueChanged, sldUmbral, &QSlider::setValue);
    connect(spnUmbral, &QSpinBox::valueChanged, this, &frmImportar::renderizar);
    connect(chkMayusculas, &QCheckBox::toggled, this, &frmImportar::renderizar);
    // idToggled fires for the button that turns off and for the one that turns on; only the second
    // updates, so one switch gives one actualizar.
    connect(grpTomar, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            actualizar();
    });
    connect(tiraPropuestas, &TiraFuente::caracterElegido, this, &frmImportar::tiraPropuestas_Click);
    // Room for the strip's dots at half again their natural size, as far as the screen allows;
    // at least the natural size, as far as the screen has room for it.
    const QSize controles = cliente->sizeHint();
    const QSize botones = pie->sizeHint();
    // The height adds the spacing and bottom margin of the outer layout, which stands between the
    // scrolled controls and the footer.
    const QSize natural(std::max(controles.width(), botones.width()),
                        controles.height() + marco->spacing() + botones.height() + borde.bottom());
    const QSize tira = tiraPropuestas->sizeHint();
    // E.g. a natural size of 700×547 and a strip hint of 400×200 ask for 900×647, cut to 90% of
    // the available screen and then raised back to no less than 700×547.
    QSize tamano = natural + QSize(tira.width() / 2, tira.height() / 2);
    if (const QScreen *pantalla = screen())
        tamano = tamano.boundedTo(pantalla->availableSize() * 9 / 10);
    shared::encuadrarEnPantalla(this, tamano.expandedTo(natural),
                                desplazable->verticalScrollBar()->sizeHint().width());
}

void frmImportar::cmdElegir_Click()
{
    // The folder of the last font chosen, so a second choice starts where the first one ended.
    QString inicio = m_ruta.isEmpty() ? kCarpetaTipografias : QFileInfo(m_ruta).absolutePath();
    if (!QFileInfo(inicio).isDir())
        inicio = QDir::homePath();
    const QString ruta = QFileDialog::getOpenFileName(
        this, QStringLiteral("Elegir una tipografía"), inicio,
        QStringLiteral("Tipografías (*.ttf *.otf *.bdf *.pcf *.pcf.gz);;Todos los archivos (*)"));
    // A cancelled dialog returns an empty path and leaves the current font shown.
    if (!ruta.isEmpty())
        abrir(ruta);
}

void frmImportar::abrir(const QString &ruta)
{
    m_ruta = ruta;
    txtTipografia->setText(QDir::toNativeSeparators(ruta));
    txtTipografia->setCursorPosition(0);
    m_elegidos.clear();
    optTodos->setChecked(true);
    renderizar();
}

void frmImportar::renderizar()
{
    // With no font chosen, threshold or capitals changes read nothing.
    if (m_ruta.isEmpty())
        return;
    m_tipografia = importacion::importar(m_ruta, m_caracteres,
                                         {spnUmbral->value(), chkMayusculas->isChecked()});
    // Both lists have one entry per editor character even when importar returns fewer proposals; a
    // cut mark is shown only on a design the font has.
    QList<std::optional<shared::Glifo>> glifos(m_caracteres.size());
    QList<bool> cortados(m_caracteres.size());
    for (int i = 0; i < m_tipografia.propuestas.size() && i < m_caracteres.size(); ++i) {
        const importacion::Propuesta &p = m_tipografia.propuestas[i];
        if (p.presente)
            glifos[i] = p.glifo;
        cortados[i] = p.presente && p.cortado;
    }
    tiraPropuestas->setPropuestas(glifos);
    tiraPropuestas->setCortados(cortados);
    // One warning per line; the label is hidden when there are none.
    lblAvisos->setText(m_tipografia.avisos.join(QLatin1Char('\n')));
    lblAvisos->setVisible(!m_tipografia.avisos.isEmpty());
    if (!m_tipografia.error.isEmpty()) {
        // On a read error the description shows it; the strip still gets whatever proposals came
        // back.
        lblDescripcion->setText(m_tipografia.error);
    } else {
        const QString nombre =
            m_tipografia.nombre.isEmpty() ? QFileInfo(m_ruta).fileName() : m_tipografia.nombre;
        lblDescripcion->setText(
            m_tipografia.mapa
                ? QStringLiteral("«%1»: tipografía de mapa de bits de %2 píxeles de alto; sus "
                                 "puntos se toman tal como son.")
                      .arg(nombre)
                      .arg(m_tipografia.alto)
                : QStringLiteral("«%1»: tipografía de contorno, dibujada a %2 píxeles de alto.")
                      .arg(nombre)
                      .arg(m_tipografia.alto));
    }
    // Keeps the size of the editor's list so tiraPropuestas_Click can index any cell; a re-render
    // with new options keeps the hand-made choice as it was.
    m_elegidos.resize(m_caracteres.size());
    actualizar();
}

void frmImportar::leerArchivo()
{
    const auto glifos =
        mdlArchivos::glifosDelArchivo(mdlArchivos::rutaArchivo(m_carpeta, m_nombre), m_caracteres);
    m_enArchivo.clear();
    for (const auto &g : glifos)
        m_enArchivo << g.has_value();
}

bool frmImportar::utilizable(int indice) const
{
    // Any read error makes every index unusable, so aTomar is all false and "Importar" stays
    // disabled.
    if (!m_tipografia.error.isEmpty() || indice < 0 || indice >= m_tipografia.propuestas.size())
        return false;
    return m_tipografia.propuestas[indice].guardable();
}

frmImportar::Toma frmImportar::toma() const
{
    return Toma(std::max(0, grpTomar->checkedId()));
}

QList<bool> frmImportar::aTomar() const
{
    QList<bool> tomar(m_caracteres.size());
    // Every entry starts false and unusable characters stay false under every option: a character
    // missing from the file but blank in the font is not taken.
    for (int i = 0; i < m_caracteres.size(); ++i) {
        if (!utilizable(i))
            continue;
        switch (toma()) {
        case Toma::Todos:
            tomar[i] = true;
            break;
        case Toma::Faltan:
            // value() gives false past the list's end, so such a character counts as missing from
            // the file.
            tomar[i] = !m_enArchivo.value(i);
            break;
        case Toma::Elegidos:
            tomar[i] = m_elegidos.value(i);
            break;
        }
    }
    return tomar;
}

QList<importacion::Propuesta> frmImportar::elegidas() const
{
    QList<importacion::Propuesta> lista;
    const QList<bool> tomar = aTomar();
    for (int i = 0; i < tomar.size(); ++i) {
        // tomar is true only where utilizable, which checked the index against the proposals'
        // size, so this indexing stays in range; the list keeps the editor's order.
        if (tomar[i])
            lista << m_tipografia.propuestas[i];
    }
    return lista;
}

void frmImportar::tiraPropuestas_Click(int indice)
{
    // Clicks on empty or blank cells change nothing.
    if (!utilizable(indice))
        return;
    // A click starts a choice of its own from what was to be taken.
    if (toma() != Toma::Elegidos) {
        // The choice starts as a copy of what the current option takes: with "Faltan" taking A and
        // B, a click on B leaves "Elegidos" with A alone.
        m_elegidos = aTomar();
        // Checking the button runs actualizar once through idToggled; the call below shows the
        // toggled cell.
        optElegidos->setChecked(true);
    }
    m_elegidos[indice] = !m_elegidos[indice];
    actualizar();
}

void frmImportar::actualizar()
{
    // A font was chosen and read without error; every summary below depends on it.
    const bool leida = !m_ruta.isEmpty() && m_tipografia.error.isEmpty();
    QStringList faltan, cortados, blancos;
    int presentes = 0;
    for (int i = 0; leida && i < m_tipografia.propuestas.size(); ++i) {
        const importacion::Propuesta &p = m_tipografia.propuestas[i];
        if (!p.presente) {
            faltan << p.caracter;
            continue;
        }
        ++presentes;
        if (p.cortado)
            cortados << p.caracter;
        // A blank design counts as present in the font but is never stored, because utilizable
        // rejects it.
        if (p.enBlanco())
            blancos << p.caracter;
    }
    // The threshold and capitals options apply only to outline fonts; a bitmap font's dots are
    // taken as they are.
    fraContorno->setEnabled(leida && !m_tipografia.mapa);
    fraTomar->setEnabled(leida);
    if (!leida) {
        if (m_ruta.isEmpty())
            lblDescripcion->setText(
                QStringLiteral("Elija una tipografía del escritorio (TrueType, OpenType, BDF o "
                               "PCF): sus dibujos se ven aquí antes de guardar nada en la fuente "
                               "«%1».")
                    .arg(m_nombre));
        lblFaltan->clear();
    } else {
        QString texto = QStringLiteral("La tipografía tiene %1 de los %2 caracteres.")
                            .arg(presentes)
                            .arg(m_caracteres.size());
        if (!faltan.isEmpty())
            texto += QStringLiteral(" Le faltan: %1.").arg(faltan.join(QStringLiteral(" ")));
        if (!blancos.isEmpty())
            texto += QStringLiteral(" Quedan sin puntos y no se guardan: %1.")
                         .arg(blancos.join(QStringLiteral(" ")));
        lblFaltan->setText(texto);
    }
    lblCortados->setText(
        QStringLiteral("Cortados a 10 columnas: %1").arg(cortados.join(QStringLiteral(", "))));
    // The text is set even when empty; the label is hidden then.
    lblCortados->setVisible(!cortados.isEmpty());

    const QList<bool> tomar = aTomar();
    // The strip dims every cell not taken; with no font read, an empty list dims none.
    tiraPropuestas->setSeleccion(leida ? tomar : QList<bool>());
    const int cuenta = int(tomar.count(true));
    int reemplazos = 0;
    for (int i = 0; i < tomar.size(); ++i)
        reemplazos += tomar[i] && m_enArchivo.value(i);
    if (!leida)
        lblCuenta->clear();
    else if (cuenta == 0)
        lblCuenta->setText(QStringLiteral("No hay ningún dibujo para guardar."));
    else
        lblCuenta->setText(
            QStringLiteral("%1 %2 en la fuente «%3»")
                .arg(se("guardará", "guardarán", cuenta), dibujos(cuenta), m_nombre) +
            (reemplazos == 0
                 ? QStringLiteral(".")
                 : QStringLiteral("; %1 %2 que ya tiene.")
                       .arg(reemplazos == 1 ? QStringLiteral("1 reemplaza al")
                                            : QStringLiteral("%1 reemplazan a los").arg(reemplazos),
                            reemplazos == 1 ? QStringLiteral("dibujo")
                                            : QStringLiteral("dibujos"))));
    // Nothing to store, including no font read, leaves "Importar" disabled.
    cmdImportar->setEnabled(cuenta > 0);
}

void frmImportar::cmdImportar_Click()
{
    const QList<importacion::Propuesta> lista = elegidas();
    if (lista.isEmpty())
        return;
    const int cuenta = int(lista.size());
    // The replacements for the question are counted by importacion::existentes for this list, not
    // taken from m_enArchivo.
    const int reemplazos = importacion::existentes(m_carpeta, m_nombre, lista);
    const QString pregunta =
        reemplazos == 0
            ? QStringLiteral("%1 %2 %3 en la fuente «%4». ¿Desea continuar?")
                  .arg(se("guardará", "guardarán", cuenta), dibujos(cuenta),
                       cuenta == 1 ? QStringLiteral("nuevo") : QStringLiteral("nuevos"), m_nombre)
            : QStringLiteral("%1 %2 en la fuente «%3».\n%4 %5 de los que ya tiene. ¿Desea "
                             "continuar?")
                  .arg(se("guardará", "guardarán", cuenta), dibujos(cuenta), m_nombre,
                       se("reemplazará", "reemplazarán", reemplazos), dibujos(reemplazos));
    // Replacing designs cannot be undone: Enter keeps the font as it is.
    if (MsgBox(this, pregunta, MsgBoxButtons::YesNo, {},
               reemplazos == 0 ? MsgBoxResult::Yes : MsgBoxResult::No) != MsgBoxResult::Yes)
        return;

    const importacion::Guardado g = importacion::guardar(m_carpeta, m_nombre, lista);
    // The first g.guardados entries of the list count as stored, as the failure message's
    // "anteriores" says; m_guardados keeps growing across attempts.
    for (int i = 0; i < g.guardados && i < lista.size(); ++i)
        m_guardados << lista[i].caracter;
    if (g.resultado == mdlArchivos::Resultado::Hecho) {
        MsgBox(this, QStringLiteral("%1 %2 en la fuente «%3».")
                         .arg(g.guardados == 1 ? QStringLiteral("Se guardó")
                                               : QStringLiteral("Se guardaron"),
                              dibujos(g.guardados), m_nombre));
        // A complete store closes the dialog as accepted.
        accept();
        return;
    }
    // A failure names the character that could not be stored, the reason from motivoDe, and how
    // many designs before it remain stored.
    MsgBox(this, QStringLiteral("No se pudo guardar el carácter «%1» en la fuente «%2»: %3.\n")
                         .arg(g.caracter, m_nombre, motivoDe(g)) +
                     (g.guardados == 0 ? QStringLiteral("No se guardó ningún dibujo.")
                      : g.guardados == 1
                          ? QStringLiteral("El dibujo anterior quedó guardado; los demás no.")
                          : QStringLiteral("Los %1 dibujos anteriores quedaron guardados; los "
                                           "demás no.")
                                .arg(g.guardados)));
    // The dialog stays open; re-reading the work file makes "Faltan" and the replacement count
    // take in the designs just stored.
    leerArchivo();
    actualizar();
}

} // namespace glyph
