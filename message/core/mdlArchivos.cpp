#include "message/core/mdlArchivos.h"

#include "shared/core/Archivos.h"
#include "shared/core/Windows1252.h"
#include "sign/core/Efectos.h"
#include "sign/core/Plan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace message::mdlArchivos
{

QString rutaFuente(const QString &fontFolder, const QString &fontFile)
{
    if (!shared::esNombreSimple(fontFile))
        return {};
    return QDir(fontFolder).filePath(fontFile);
}

int anchoGlifo(const shared::Glifo &columns)
{
    for (int c = shared::ColumnasPorGlifo; c >= 1; --c) {
        if (columns[c - 1] != 0)
            return c;
    }
    return 0;
}

MedidaFuente::MedidaFuente(const QString &fontPath)
    : m_font(fontPath.isEmpty() ? shared::Fuente{} : shared::leerFuente(fontPath))
{
    m_latin1.fill(-1);
    // The lookup keeps the first record of a character, provided no malformed record stands
    // before it: one pass in record order decides every character at once.
    bool malformado = false;
    for (const auto &record : m_font.registros) {
        if (!record) {
            malformado = true;
            continue;
        }
        if (record->character.size() != 1)
            continue;
        const char16_t c = record->character.at(0).unicode();
        if (c < 256 ? m_latin1[c] != -1 : m_otros.contains(c))
            continue;
        Entrada nueva;
        if (!malformado) {
            nueva.glifo = &record->columns;
            nueva.ancho = anchoGlifo(record->columns);
            nueva.enviadas = sign::columnasGlifo(record->columns);
        }
        const auto indice = qint16(m_entradas.size());
        m_entradas.append(nueva);
        if (c < 256)
            m_latin1[c] = indice;
        else
            m_otros.insert(c, indice);
    }
}

const MedidaFuente::Entrada *MedidaFuente::entrada(QChar character) const
{
    const char16_t c = character.unicode();
    qint16 indice = -1;
    if (c < 256)
        indice = m_latin1[c];
    else if (const auto it = m_otros.constFind(c); it != m_otros.cend())
        indice = *it;
    return indice < 0 ? nullptr : &m_entradas[indice];
}

const shared::Glifo *MedidaFuente::glifo(QChar character) const
{
    const Entrada *e = entrada(character);
    return e ? e->glifo : nullptr;
}

const shared::Glifo *MedidaFuente::glifo(const QString &character) const
{
    return character.size() == 1 ? glifo(character.at(0)) : shared::buscarGlifo(m_font, character);
}

int MedidaFuente::ancho(QChar character) const
{
    const Entrada *e = entrada(character);
    return e ? e->ancho : 0;
}

QByteArrayView MedidaFuente::enviadas(QChar character) const
{
    const Entrada *e = entrada(character);
    return e ? QByteArrayView(e->enviadas) : QByteArrayView();
}

int MedidaFuente::ancho(const QString &character) const
{
    const shared::Glifo *columns = glifo(character);
    return columns ? anchoGlifo(*columns) : 0;
}

const MedidaFuente &FuentesDelMensaje::fuente(const QString &fontFile)
{
    auto &medida = m_fuentes[fontFile];
    if (!medida)
        medida = std::make_shared<const MedidaFuente>(rutaFuente(m_folder, fontFile));
    return *medida;
}

int ColumnasCaracter(const QString &character, const QString &fontPath, int separation)
{
    return separation + MedidaFuente(fontPath).ancho(character);
}

int ContarColumnas(const QString &text, const QString &fontPath, int separation, int spaceColumns)
{
    return ContarColumnas(text, MedidaFuente(fontPath), separation, spaceColumns);
}

namespace
{

// The column units of `text`, counted until they reach `tope`.
qint64 contarHasta(QStringView text, const MedidaFuente &font, int separation, int spaceColumns,
                   qint64 tope)
{
    qint64 count = 0;
    qsizetype i = 0;
    while (i < text.size() && count < tope) {
        if (sign::esCodigoEfecto(text, i)) {
            count += sign::unidadesEfecto(text[i + 1]);
            i += 3;
            continue;
        }
        if (text[i] == QLatin1Char(' ')) {
            count += spaceColumns;
        } else {
            const int width = font.ancho(text[i]);
            if (width > 0)
                count += separation + width;
        }
        ++i;
    }
    return count;
}

} // namespace

int ContarColumnas(const QString &text, const MedidaFuente &font, int separation, int spaceColumns)
{
    return int(std::clamp<qint64>(contarHasta(text, font, separation, spaceColumns, MaxCount), 0,
                                  MaxCount));
}

qint64 unidadesTexto(QStringView text, const MedidaFuente &font, int separation, int spaceColumns)
{
    return contarHasta(text, font, separation, spaceColumns, std::numeric_limits<qint64>::max());
}

QList<ParagraphRecord> cuentasVerdaderas(QList<ParagraphRecord> paragraphs,
                                         FuentesDelMensaje &fonts, int spaceColumns)
{
    // Only a list with such a count is copied.
    for (qsizetype k = 0; k < paragraphs.size(); ++k) {
        const ParagraphRecord &p = paragraphs.at(k);
        if (p.columnCount < MaxCount)
            continue;
        // A text of a message file (1 MB at most) counts far less than the largest int.
        const qint64 unidades =
            unidadesTexto(p.text, fonts.fuente(p.fontFile), p.separation, spaceColumns);
        paragraphs[k].columnCount =
            int(std::min<qint64>(unidades, std::numeric_limits<int>::max()));
    }
    return paragraphs;
}

bool sinDiseno(QChar character, const MedidaFuente &font)
{
    return character != QLatin1Char(' ') && character != QLatin1Char('\r') &&
           character != QLatin1Char('\n') && font.ancho(character) == 0;
}

QString caracteresSinDiseno(const QString &text, const MedidaFuente &font)
{
    QString faltan;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (sign::esCodigoEfecto(text, i)) {
            i += 2;
            continue;
        }
        const QChar character = text[i];
        if (sinDiseno(character, font) && !faltan.contains(character))
            faltan += character;
    }
    return faltan;
}

// Writing ------------------------------------------------------------------------------------

namespace
{

const QByteArray kEol = QByteArrayLiteral("\r\n");

QString comillas(const QString &item)
{
    QString doubled = item;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// Characters a message file holds besides line breaks: tab and the printable characters of
// Windows-1252. Control codes and the five bytes Windows-1252 leaves unassigned are not text.
bool caracterDeTexto(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u == u'\t')
        return true;
    if (u < 0x20 || u == 0x7f || u == 0x81 || u == 0x8d || u == 0x8f || u == 0x90 || u == 0x9d)
        return false;
    return shared::toWindows1252(QStringView(&ch, 1)).has_value();
}

// Characters of `text` that the file cannot hold, each once, in order.
QString sinCodificar(const QString &text, bool lineBreaksAllowed)
{
    QString missing;
    for (const QChar ch : text) {
        const bool lineBreak = ch == QLatin1Char('\r') || ch == QLatin1Char('\n');
        if ((lineBreak && !lineBreaksAllowed) || (!lineBreak && !caracterDeTexto(ch))) {
            if (!missing.contains(ch))
                missing += ch;
        }
    }
    return missing;
}

} // namespace

std::optional<QByteArray> textoMensaje(const Mensaje &mensaje, Problema *problema)
{
    QString text;
    const auto line = [&text](const QString &item) {
        text += item;
        text += QStringLiteral("\r\n");
    };
    line(QString::number(mensaje.spaceColumns));
    line(QString::number(mensaje.joined));
    for (qsizetype k = 0; k < mensaje.paragraphs.size(); ++k) {
        const ParagraphRecord &p = mensaje.paragraphs[k];
        const QString paragraphText = aSaltosMensaje(p.text);
        const QString missing = sinCodificar(p.fontFile, false) + sinCodificar(paragraphText, true);
        if (!missing.isEmpty()) {
            if (problema)
                *problema = {int(k + 1), missing};
            return std::nullopt;
        }
        line(QString::number(k + 1));
        line(comillas(p.fontFile));
        line(comillas(paragraphText));
        line(comillas(ParagraphEndMarker));
        line(QString::number(p.columnCount));
        line(p.ignore ? QStringLiteral("#TRUE#") : QStringLiteral("#FALSE#"));
        line(QString::number(p.separation));
    }
    return shared::toWindows1252(text);
}

shared::FalloEscritura GuardarMensaje(const QString &path, const Mensaje &mensaje,
                                      Problema *problema, QString *motivo)
{
    const auto bytes = textoMensaje(mensaje, problema);
    if (!bytes)
        return shared::FalloEscritura::NoSeCodifica;

    const auto noSeEscribe = [motivo](shared::FalloEscritura fallo, const QString &porque) {
        if (motivo)
            *motivo = porque;
        return fallo;
    };
    if (const shared::FalloEscritura permiso = shared::permisoEscritura(path);
        permiso != shared::FalloEscritura::Ninguno)
        return noSeEscribe(permiso, shared::motivoEscritura(permiso));
    const QFileInfo info(path);
    const QString target = info.exists() ? info.canonicalFilePath() : path;
    QString error;
    if (!shared::guardarArchivo(target, *bytes, &error))
        return noSeEscribe(shared::FalloEscritura::NoSeEscribio, error);
    return shared::FalloEscritura::Ninguno;
}

// Reading ------------------------------------------------------------------------------------

namespace
{

const QString kMarcador = QLatin1Char('"') + ParagraphEndMarker + QLatin1Char('"');

// Whether decoded file text holds only text characters, its line breaks CR LF or LF.
bool esTexto(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r')) {
            if (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n'))
                return false;
        } else if (text[i] != QLatin1Char('\n') && !caracterDeTexto(text[i])) {
            return false;
        }
    }
    return true;
}

// The numeric value of a number line; a line that is not a number reads as 0. Empty when
// the value is not a whole number within [low, high].
std::optional<int> numero(const QString &line, int low, int high)
{
    static const QRegularExpression form(QStringLiteral("^\\s*-?\\d+(\\.\\d*)?\\s*$"));
    double value = 0;
    if (form.match(line).hasMatch())
        value = line.trimmed().toDouble();
    if (value != std::floor(value) || value < low || value > high)
        return std::nullopt;
    return int(value);
}

// Where the file's content ends: blank lines after the last paragraph (a final line break
// among them) are no paragraph. A lone CR is not a line end, so it stays.
qsizetype finDelContenido(QByteArrayView bytes)
{
    qsizetype fin = bytes.size();
    while (fin > 0 && bytes[fin - 1] == '\n') {
        --fin;
        if (fin > 0 && bytes[fin - 1] == '\r')
            --fin;
    }
    return fin;
}

// The file's lines one at a time, only as far as they are asked for.
class Lector
{
public:
    explicit Lector(QByteArrayView bytes)
        : m_bytes(bytes.first(finDelContenido(bytes))), m_next(m_bytes.isEmpty() ? 1 : 0)
    {
    }

    bool alFinal() const { return m_next > m_bytes.size(); }
    int linea() const { return m_linea; } // the line last read, from 1
    // The bytes of the lines read so far, their last line end included.
    QByteArrayView leidos() const { return m_bytes.first(std::min(m_next, m_bytes.size())); }

    std::optional<QString> leer()
    {
        if (alFinal())
            return std::nullopt;
        qsizetype fin = m_bytes.indexOf('\n', m_next);
        const bool conSalto = fin >= 0;
        if (!conSalto)
            fin = m_bytes.size();
        QByteArrayView line = m_bytes.sliced(m_next, fin - m_next);
        if (conSalto && line.endsWith('\r'))
            line.chop(1);
        m_next = fin + 1;
        ++m_linea;
        return shared::fromWindows1252(line);
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_next = 0;
    int m_linea = 0;
};

Lectura malformado(int linea, const QString &motivo)
{
    Lectura lectura;
    lectura.estado = Lectura::Malformado;
    lectura.linea = linea;
    lectura.motivo = motivo;
    return lectura;
}

// A font name or a text as the file holds it (see leerMensaje); empty when it has a quote at
// one end only, a quoted item that lost one of its quotes.
std::optional<QString> item(const QString &text)
{
    if (entreComillas(text))
        return DesdoblarComillas(QuitarComillas(text));
    if (text.startsWith(QLatin1Char('"')) || text.endsWith(QLatin1Char('"')))
        return std::nullopt;
    return text;
}

// Parses the lines; whether what was read is text is checked afterwards, once.
Lectura leerLineas(Lector &in)
{
    const QString fueraDeRango = QStringLiteral("un número fuera de rango");
    const QString termina = QStringLiteral("termina dentro de un párrafo");
    const QString corta = QStringLiteral("un texto sin sus comillas");

    Lectura lectura;
    const auto space = in.leer();
    if (!space)
        return malformado(1, termina);
    const auto spaceColumns = numero(*space, MinSpaceColumns, MaxSpaceColumns);
    if (!spaceColumns)
        return malformado(1, fueraDeRango);
    lectura.espacioTexto = *space;
    lectura.mensaje.spaceColumns = *spaceColumns;

    const auto joinedLine = in.leer();
    if (!joinedLine)
        return malformado(2, termina);
    const auto joined = numero(*joinedLine, 0, 1);
    if (!joined)
        return malformado(2, fueraDeRango);
    lectura.mensaje.joined = *joined;

    // One paragraph past those a message holds tells that the file has more.
    while (!in.alFinal() && lectura.mensaje.paragraphs.size() <= MaxParagraphs) {
        ParagraphRecord p = nuevoParrafo(int(lectura.mensaje.paragraphs.size() + 1));
        // The paragraph's number, not kept.
        if (!numero(*in.leer(), -32768, 32767))
            return malformado(in.linea(), fueraDeRango);
        // The font file.
        const auto font = in.leer();
        if (!font)
            return malformado(in.linea() + 1, termina);
        const auto fontFile = item(*font);
        if (!fontFile)
            return malformado(in.linea(), corta);
        p.fontFile = *fontFile;
        // The text up to the marker line. Its first line is always text, so that a
        // text that reads "fin_parrafo" is not taken for the marker.
        const auto first = in.leer();
        if (!first)
            return malformado(in.linea() + 1, termina);
        const int firstLine = in.linea();
        QString text = *first;
        for (;;) {
            const auto next = in.leer();
            if (!next)
                return malformado(in.linea() + 1, termina);
            if (*next == kMarcador)
                break;
            text += QStringLiteral("\r\n") + *next;
        }
        const auto itemText = item(text);
        if (!itemText)
            return malformado(firstLine, corta);
        p.text = *itemText;
        // The count, recomputed when the paragraph is stored.
        const auto count = in.leer();
        if (!count)
            return malformado(in.linea() + 1, termina);
        const auto countValue = numero(*count, -32768, 32767);
        if (!countValue)
            return malformado(in.linea(), fueraDeRango);
        p.columnCount = *countValue;
        // Ignored unless exactly #FALSE#.
        const auto ignore = in.leer();
        if (!ignore)
            return malformado(in.linea() + 1, termina);
        p.ignore = *ignore != QLatin1String("#FALSE#");
        // The separation.
        const auto separation = in.leer();
        if (!separation)
            return malformado(in.linea() + 1, termina);
        const auto separationValue = numero(*separation, 0, MaxSeparation);
        if (!separationValue)
            return malformado(in.linea(), fueraDeRango);
        p.separation = *separationValue;
        lectura.mensaje.paragraphs.append(p);
    }
    lectura.estado = Lectura::Leido;
    return lectura;
}

} // namespace

Lectura leerMensaje(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        Lectura lectura;
        lectura.estado = Lectura::Vacio;
        return lectura;
    }
    Lector in(bytes);
    const Lectura lectura = leerLineas(in);
    // Bytes that are not text, in what was read, come before any other fault.
    if (!esTexto(shared::fromWindows1252(in.leidos())))
        return malformado(0, QStringLiteral("tiene bytes que no son texto"));
    return lectura;
}

Lectura leerArchivoMensaje(const QString &path)
{
    shared::FalloLectura fallo = shared::FalloLectura::Ninguno;
    const auto bytes = shared::leerArchivoEntero(path, MaxBytesMensaje, &fallo);
    if (bytes)
        return leerMensaje(*bytes);
    Lectura lectura;
    lectura.estado = Lectura::Ilegible;
    lectura.fallo = fallo;
    lectura.motivo = fallo == shared::FalloLectura::Grande
                         ? QStringLiteral("tiene más de 1 MB, más de lo que ocupa un mensaje")
                         : shared::motivoLectura(fallo);
    return lectura;
}

bool entreComillas(const QString &text)
{
    return text.size() >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"');
}

QString QuitarComillas(const QString &text)
{
    return entreComillas(text) ? text.mid(1, text.size() - 2) : text;
}

QString DesdoblarComillas(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool previousQuote = false;
    for (const QChar ch : text) {
        if (ch != QLatin1Char('"')) {
            result += ch;
            previousQuote = false;
        } else if (!previousQuote) {
            result += ch;
            previousQuote = true;
        } else {
            previousQuote = false;
        }
    }
    return result;
}

QString completarNombre(const QString &nombre)
{
    if (nombre.size() >= 5 && nombre.endsWith(QLatin1String(".fmg"), Qt::CaseSensitive))
        return nombre;
    return nombre + QStringLiteral(".fmg");
}

bool ExisteMensaje(const QString &nombre, const QStringList &entradas)
{
    return entradas.contains(nombre, Qt::CaseSensitive);
}

} // namespace message::mdlArchivos
