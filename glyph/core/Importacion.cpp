#include "glyph/core/Importacion.h"

#include "glyph/core/GlyphGrid.h"
#include "shared/core/Archivos.h"
#include "shared/core/Fuente.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_BITMAP_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace glyph::importacion
{

namespace
{

// A library and a face, released together.
class Cara
{
public:
    Cara() = default;
    Cara(const Cara &) = delete;
    Cara &operator=(const Cara &) = delete;
    ~Cara()
    {
        if (m_cara)
            FT_Done_Face(m_cara);
        if (m_biblioteca)
            FT_Done_FreeType(m_biblioteca);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    /// Opens the font at `ruta`, which must be a regular file: it is opened without waiting
    /// (a named pipe put in its place meanwhile is refused, not waited on) and FreeType reads it
    /// through that descriptor. False when FreeType does not take it as a font.
    bool abrir(const QString &ruta, FT_Error &error)
    {
        error = FT_Init_FreeType(&m_biblioteca);
        if (error) {
            m_biblioteca = nullptr;
            return false;
        }
        m_fd = ::open(shared::nombreNativo(ruta).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {
        };
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
            error = FT_Err_Cannot_Open_Resource;
            return false;
        }
        m_flujo.base = nullptr;
        m_flujo.size = static_cast<unsigned long>(st.st_size);
        m_flujo.pos = 0;
        m_flujo.descriptor.value = m_fd;
        m_flujo.read = &Cara::leer;
        m_flujo.close = nullptr;
        FT_Open_Args args{};
        args.flags = FT_OPEN_STREAM;
        args.stream = &m_flujo;
        error = FT_Open_Face(m_biblioteca, &args, 0, &m_cara);
        if (error) {
            m_cara = nullptr;
            return false;
        }
        return true;
    }

    FT_Face cara() const { return m_cara; }
    FT_Library biblioteca() const { return m_biblioteca; }

private:
    // FreeType's reads: a seek when `cuenta` is 0 (0 when it is within the file).
    static unsigned long leer(FT_Stream flujo, unsigned long desde, unsigned char *destino,
                              unsigned long cuenta)
    {
        if (cuenta == 0)
            return desde <= flujo->size ? 0 : 1;
        unsigned long leidos = 0;
        while (leidos < cuenta) {
            const ssize_t n = ::pread(int(flujo->descriptor.value), destino + leidos,
                                      cuenta - leidos, off_t(desde + leidos));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            leidos += static_cast<unsigned long>(n);
        }
        return leidos;
    }

    FT_Library m_biblioteca = nullptr;
    FT_Face m_cara = nullptr;
    FT_StreamRec m_flujo{};
    int m_fd = -1;
};

// The rendered glyph as 8-bit levels, whatever its pixel mode.
class Niveles
{
public:
    explicit Niveles(FT_Library biblioteca) : m_biblioteca(biblioteca) { FT_Bitmap_Init(&m_mapa); }
    Niveles(const Niveles &) = delete;
    Niveles &operator=(const Niveles &) = delete;
    ~Niveles() { FT_Bitmap_Done(m_biblioteca, &m_mapa); }

    bool convertir(const FT_Bitmap &origen)
    {
        // A glyph with no dots: FreeType leaves the buffer out (even when a damaged font gives
        // it a size), and converting it would read through nothing.
        if (!origen.buffer || origen.rows == 0 || origen.width == 0)
            return true;
        if (FT_Bitmap_Convert(m_biblioteca, &origen, &m_mapa, 1) != 0)
            return false;
        // Converted mono, 2- and 4-bit bitmaps keep their own levels: 0..num_grays-1.
        m_maximo = std::max(1, int(m_mapa.num_grays) - 1);
        return true;
    }
    int filas() const { return int(m_mapa.rows); }
    int ancho() const { return int(m_mapa.width); }
    /// Whether the dot at column `x`, row `y` (from the top) reaches `umbral` percent.
    bool encendido(int x, int y, int umbral) const
    {
        const unsigned char *fila =
            m_mapa.pitch >= 0 ? m_mapa.buffer + qsizetype(y) * m_mapa.pitch
                              : m_mapa.buffer + qsizetype(filas() - 1 - y) * -m_mapa.pitch;
        return int(fila[x]) * 100 >= umbral * m_maximo;
    }

private:
    FT_Library m_biblioteca;
    FT_Bitmap m_mapa;
    int m_maximo = 1;
};

// The design of the glyph in the face's slot, its columns left first (bit 0 row 1), on seven
// rows with the baseline under row `sobreLinea` (the rows above it; the rest are below). Rows
// outside are cut, blank columns at either side dropped; none at all for a blank glyph.
std::optional<std::vector<quint8>> dibujar(FT_Library biblioteca, FT_GlyphSlot ranura,
                                           int sobreLinea, int umbral)
{
    Niveles niveles(biblioteca);
    if (!niveles.convertir(ranura->bitmap))
        return std::nullopt;
    std::vector<quint8> todas(std::size_t(niveles.ancho()), 0);
    // Row y of the bitmap stands bitmap_top - y above the baseline: on the sign's row
    // sobreLinea - bitmap_top + y (from 0 at the top).
    const int primera = std::max(0, ranura->bitmap_top - sobreLinea);
    const int ultima = std::min(niveles.filas(), ranura->bitmap_top - sobreLinea + Filas);
    for (int y = primera; y < ultima; ++y) {
        const int fila = sobreLinea - ranura->bitmap_top + y;
        for (int x = 0; x < niveles.ancho(); ++x) {
            if (niveles.encendido(x, y, umbral))
                todas[std::size_t(x)] |= quint8(1u << fila);
        }
    }
    const auto izquierda = std::find_if(todas.begin(), todas.end(), [](quint8 c) { return c; });
    const auto derecha = std::find_if(todas.rbegin(), todas.rend(), [](quint8 c) { return c; });
    if (izquierda == todas.end())
        return std::vector<quint8>{};
    return std::vector<quint8>(izquierda, derecha.base());
}

// How far above the baseline the glyph in the slot reaches with a lit dot; 0 when it has none
// above it.
int alturaTinta(FT_Library biblioteca, FT_GlyphSlot ranura, int umbral)
{
    Niveles niveles(biblioteca);
    if (!niveles.convertir(ranura->bitmap))
        return 0;
    for (int y = 0; y < niveles.filas(); ++y) {
        for (int x = 0; x < niveles.ancho(); ++x) {
            if (niveles.encendido(x, y, umbral))
                return std::max(0, ranura->bitmap_top - y);
        }
    }
    return 0;
}

Propuesta propuesta(const QString &caracter, const std::vector<quint8> &columnas)
{
    Propuesta p;
    p.caracter = caracter;
    p.presente = true;
    p.ancho = int(columnas.size());
    p.cortado = p.ancho > shared::ColumnasPorGlifo;
    for (int c = 0; c < std::min(p.ancho, shared::ColumnasPorGlifo); ++c)
        p.glifo[std::size_t(c)] = qint16(columnas[std::size_t(c)]);
    return p;
}

// Where a face keeps each character: at Unicode's code, or, for a bitmap font kept in a
// character set of its own (ISO 8859-15, KOI8-R...), at that set's code for it.
struct Juego {
    bool propio = false;
    QHash<char32_t, FT_ULong> codigos; ///< Unicode's code to the font's, when `propio`
};

// The character set of a bitmap font whose character map is not Unicode's, as its charset
// registry and encoding name it, read byte by byte through iconv. A set iconv does not know, or
// a font that names none, keeps Unicode's codes (a bitmap font of no known set is mostly
// Latin-1, whose codes are Unicode's).
Juego juegoDe(FT_Face cara)
{
    Juego juego;
    if (FT_IS_SCALABLE(cara) || !cara->charmap || cara->charmap->encoding == FT_ENCODING_UNICODE)
        return juego;
    const char *codificacion = nullptr;
    const char *registro = nullptr;
    if (FT_Get_BDF_Charset_ID(cara, &codificacion, &registro) != 0 || !codificacion || !registro)
        return juego;
    // "ISO8859" and "15", "KOI8" and "R"; Microsoft's sets are named by their encoding alone
    // ("MICROSOFT" and "CP1252").
    iconv_t cd = iconv_open("UTF-32LE", (QByteArray(registro) + '-' + codificacion).constData());
    if (cd == iconv_t(-1))
        cd = iconv_open("UTF-32LE", codificacion);
    if (cd == iconv_t(-1))
        return juego;
    for (int b = 0; b < 256; ++b) {
        char entrada = char(b);
        unsigned char salida[4] = {};
        char *de = &entrada;
        char *a = reinterpret_cast<char *>(salida);
        std::size_t quedan = 1;
        std::size_t lugar = sizeof salida;
        if (iconv(cd, &de, &quedan, &a, &lugar) == std::size_t(-1) || lugar != 0) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        const char32_t unicode = char32_t(salida[0]) | char32_t(salida[1]) << 8 |
                                 char32_t(salida[2]) << 16 | char32_t(salida[3]) << 24;
        if (!juego.codigos.contains(unicode))
            juego.codigos.insert(unicode, FT_ULong(b));
    }
    iconv_close(cd);
    juego.propio = !juego.codigos.isEmpty();
    return juego;
}

// The glyph of `caracter` in the face's chosen character map; 0 when it has none.
FT_UInt indice(FT_Face cara, const Juego &juego, const QString &caracter)
{
    const QList<uint> codigos = caracter.toUcs4();
    if (codigos.size() != 1)
        return 0;
    if (juego.propio) {
        const auto propio = juego.codigos.constFind(char32_t(codigos.first()));
        return propio == juego.codigos.cend() ? 0 : FT_Get_Char_Index(cara, *propio);
    }
    const FT_ULong codigo = codigos.first();
    if (FT_UInt i = FT_Get_Char_Index(cara, codigo))
        return i;
    // A symbol font keeps its characters at 0xF000 and up.
    if (cara->charmap && cara->charmap->encoding == FT_ENCODING_MS_SYMBOL && codigo < 0x100)
        return FT_Get_Char_Index(cara, 0xF000 + codigo);
    return 0;
}

void elegirMapa(FT_Face cara)
{
    if (FT_Select_Charmap(cara, FT_ENCODING_UNICODE) == 0)
        return;
    // Without Unicode, the first map: a bitmap font of no known character set is mostly
    // Latin-1, whose codes are Unicode's.
    if (cara->num_charmaps > 0)
        FT_Set_Charmap(cara, cara->charmaps[0]);
}

QString nombreDe(FT_Face cara)
{
    QStringList partes;
    if (cara->family_name && *cara->family_name)
        partes << QString::fromUtf8(cara->family_name);
    if (cara->style_name && *cara->style_name)
        partes << QString::fromUtf8(cara->style_name);
    return partes.join(QLatin1Char(' '));
}

// "2 filas de arriba y 4 de abajo", "1 fila de abajo": the rows a tall strike loses.
QString filasQuitadas(int arriba, int abajo)
{
    const auto filas = [](int n) {
        return n == 1 ? QStringLiteral("1 fila") : QStringLiteral("%1 filas").arg(n);
    };
    if (arriba > 0 && abajo > 0)
        return QStringLiteral("%1 de arriba y %2 de abajo").arg(filas(arriba)).arg(abajo);
    return arriba > 0 ? QStringLiteral("%1 de arriba").arg(filas(arriba))
                      : QStringLiteral("%1 de abajo").arg(filas(abajo));
}

// A bitmap font: the tallest strike of at most seven rows, else the smallest.
void importarMapa(FT_Library biblioteca, FT_Face cara, const Juego &juego,
                  const QStringList &caracteres, Tipografia &t)
{
    int elegido = -1;
    for (int i = 0; i < cara->num_fixed_sizes; ++i) {
        const int alto = cara->available_sizes[i].height;
        if (alto <= 0)
            continue;
        const int actual = elegido < 0 ? 0 : cara->available_sizes[elegido].height;
        const bool cabe = alto <= Filas;
        const bool actualCabe = elegido >= 0 && actual <= Filas;
        if (elegido < 0 || (cabe && (!actualCabe || alto > actual)) ||
            (!cabe && !actualCabe && alto < actual))
            elegido = i;
    }
    if (elegido < 0 || FT_Select_Size(cara, elegido) != 0) {
        t.error = QStringLiteral("no tiene ningún tamaño que se pueda usar");
        return;
    }
    t.mapa = true;
    t.alto = cara->available_sizes[elegido].height;
    // Its dots are its own (a font of grey levels has its darker half lit), whatever the options.
    const int umbral = 50;
    const int ascenso = int(cara->size->metrics.ascender >> 6);
    const int descenso = int(-cara->size->metrics.descender >> 6);
    const auto cargar = [cara](FT_UInt i) {
        return i != 0 && FT_Load_Glyph(cara, i, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0;
    };
    // A strike of seven rows or fewer stands on the baseline with its descent at the bottom. A
    // taller one keeps its letters whole above the baseline (its ascent may hold room for the
    // marks over capitals, which are cut) and gives the rows left to its descent.
    int sobreLinea = Filas - std::max(0, descenso);
    if (ascenso + descenso > Filas) {
        int letras = 0;
        for (char16_t c : u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") {
            if (c != 0 && cargar(indice(cara, juego, QString(QChar(c)))))
                letras = std::max(letras, alturaTinta(biblioteca, cara->glyph, umbral));
        }
        sobreLinea = std::clamp(letras > 0 ? letras : ascenso, 1, Filas);
        // The strike's rows counted from its top: the first kept is the one that stands
        // sobreLinea rows above the baseline.
        const int arriba = std::max(0, ascenso - sobreLinea);
        const int abajo = std::max(0, descenso - (Filas - sobreLinea));
        if (arriba + abajo > 0)
            t.avisos << QStringLiteral("La tipografía mide %1 puntos de alto y el cartel %2: se "
                                       "tomaron sus filas %3 a %4, contadas desde arriba, y se "
                                       "quitaron %5.")
                            .arg(ascenso + descenso)
                            .arg(Filas)
                            .arg(arriba + 1)
                            .arg(arriba + Filas)
                            .arg(filasQuitadas(arriba, abajo));
    }
    for (const QString &caracter : caracteres) {
        Propuesta p;
        p.caracter = caracter;
        if (cargar(indice(cara, juego, caracter))) {
            if (const auto dibujo = dibujar(biblioteca, cara->glyph, sobreLinea, umbral))
                p = propuesta(caracter, *dibujo);
        }
        t.propuestas << p;
    }
}

// Loads and renders glyph `i` of an outline font: its outline fitted to the pixel grid as for a
// one-bit rendering (the font's hinting, or FreeType's), which keeps stems whole at these few
// pixels, then rendered with 8-bit coverage so that the threshold decides curves and diagonals.
bool cargarContorno(FT_Face cara, FT_UInt i)
{
    if (FT_Load_Glyph(cara, i, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0)
        return false;
    if (cara->glyph->format == FT_GLYPH_FORMAT_BITMAP)
        return true;
    return FT_Render_Glyph(cara->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

bool tamano(FT_Face cara, double pixeles)
{
    const auto f26 = FT_F26Dot6(std::lround(std::clamp(pixeles, 1.0, 1000.0) * 64));
    return FT_Set_Char_Size(cara, 0, f26, 72, 72) == 0;
}

// The height of the capitals in font units: the font's own figure, else its "H", else its ascent.
double alturaMayusculas(FT_Face cara)
{
    const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(cara, FT_SFNT_OS2));
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0)
        return os2->sCapHeight;
    if (const FT_UInt h = FT_Get_Char_Index(cara, 'H');
        h != 0 && FT_Load_Glyph(cara, h, FT_LOAD_NO_SCALE) == 0 &&
        cara->glyph->metrics.horiBearingY > 0)
        return double(cara->glyph->metrics.horiBearingY);
    return cara->ascender;
}

void importarContorno(FT_Library biblioteca, FT_Face cara, const QStringList &caracteres,
                      const Opciones &opciones, Tipografia &t)
{
    const double unidades = cara->units_per_EM > 0 ? cara->units_per_EM : 1000.0;
    const int umbral = std::clamp(opciones.umbral, 1, 99);
    double ascenso = std::max<double>(cara->ascender, 0);
    double descenso = std::max<double>(-cara->descender, 0);
    if (ascenso + descenso <= 0) {
        ascenso = unidades * 0.8;
        descenso = unidades * 0.2;
    }
    double pixeles = 0;
    int sobreLinea = Filas;
    if (opciones.mayusculas) {
        const double alto = alturaMayusculas(cara);
        pixeles = Filas * unidades / (alto > 0 ? alto : unidades);
        // Hinting rounds the size: the capitals are measured on an "H" as it is rendered, and
        // the size corrected until they fill the rows (or come nearest without passing them).
        const FT_UInt h = FT_Get_Char_Index(cara, 'H');
        double mejor = pixeles;
        int mejorAlto = 0;
        for (int intento = 0; h != 0 && intento < 4; ++intento) {
            if (!tamano(cara, pixeles) || !cargarContorno(cara, h))
                break;
            const int medido = alturaTinta(biblioteca, cara->glyph, umbral);
            if (medido <= 0)
                break;
            if (medido <= Filas && medido > mejorAlto) {
                mejor = pixeles;
                mejorAlto = medido;
            }
            if (medido == Filas)
                break;
            pixeles = pixeles * Filas / medido + (medido > Filas ? -0.25 : 0.25);
        }
        pixeles = mejor;
    } else {
        pixeles = Filas * unidades / (ascenso + descenso);
        sobreLinea = std::clamp(int(std::lround(Filas * ascenso / (ascenso + descenso))), 1, Filas);
    }
    // A font whose metrics are far off asks for a size no rendering has: the nearest one.
    pixeles = std::clamp(pixeles, 1.0, 1000.0);
    if (!tamano(cara, pixeles)) {
        t.error = QStringLiteral("no se puede dibujar a %1 píxeles").arg(std::lround(pixeles));
        return;
    }
    t.alto = int(std::lround(pixeles));
    for (const QString &caracter : caracteres) {
        Propuesta p;
        p.caracter = caracter;
        if (const FT_UInt i = indice(cara, {}, caracter); i != 0 && cargarContorno(cara, i)) {
            if (const auto dibujo = dibujar(biblioteca, cara->glyph, sobreLinea, umbral))
                p = propuesta(caracter, *dibujo);
        }
        t.propuestas << p;
    }
}

// Designs of one or two dots do not read on the sign: when they are most of those with a dot,
// says so, and what to try.
void avisarPocosPuntos(Tipografia &t, const Opciones &opciones)
{
    int conPuntos = 0;
    int pocos = 0;
    for (const Propuesta &p : std::as_const(t.propuestas)) {
        if (!p.presente || p.enBlanco())
            continue;
        ++conPuntos;
        int puntos = 0;
        for (qint16 c : p.glifo)
            puntos += std::popcount(quint16(c));
        pocos += puntos <= 2;
    }
    if (pocos == 0 || 2 * pocos <= conPuntos)
        return;
    QString texto = QStringLiteral("La mayoría de los dibujos (%1 de %2) quedan de uno o dos "
                                   "puntos y no se leen en el cartel")
                        .arg(pocos)
                        .arg(conPuntos);
    if (!t.mapa)
        texto += opciones.mayusculas ? QStringLiteral(": pruebe con un umbral más bajo.")
                                     : QStringLiteral(": pruebe con las mayúsculas en las 7 filas "
                                                      "o con un umbral más bajo.");
    else
        texto += QLatin1Char('.');
    t.avisos << texto;
}

// An outline font fitted whole (its tails and accents within the 7 rows) can leave its capitals
// so short that letters run together: when the usual capital is 4 dots high or less, says so.
void avisarMayusculasBajas(Tipografia &t, const Opciones &opciones)
{
    if (t.mapa || opciones.mayusculas)
        return;
    QList<int> altos;
    for (const Propuesta &p : std::as_const(t.propuestas)) {
        if (!p.presente || p.enBlanco() || p.caracter.size() != 1 || p.caracter < u'A' ||
            p.caracter > u'Z')
            continue;
        quint16 filas = 0;
        for (qint16 c : p.glifo)
            filas |= quint16(c);
        altos << std::bit_width(filas) - std::countr_zero(filas);
    }
    if (altos.size() < 13)
        return;
    std::sort(altos.begin(), altos.end());
    const int alto = altos[altos.size() / 2];
    if (alto > 4)
        return;
    t.avisos << QStringLiteral("Las mayúsculas quedan de %1 puntos de alto y muchas letras no se "
                               "leen en el cartel: pruebe con las mayúsculas en las 7 filas.")
                    .arg(alto);
}

// PCF: a table of contents at the start ("\1fcp", the number of tables, then for each its
// type, format, size and offset, little-endian 32-bit) and the tables where it says. FreeType
// seeks to every table, and in a compressed file a seek is inflating up to it, again from the
// start for every seek back: tables put far past the end of a small file cost seconds.

/// A PCF file is read no further than this, inflated when compressed.
constexpr qint64 MaxBytesPcf = 64 * 1024 * 1024;
/// The tables of contents read; a font has fewer than ten.
constexpr quint32 MaxTablasPcf = 1024;

quint32 palabra(const QByteArray &bytes, qsizetype desde)
{
    return quint32(quint8(bytes[desde])) | quint32(quint8(bytes[desde + 1])) << 8 |
           quint32(quint8(bytes[desde + 2])) << 16 | quint32(quint8(bytes[desde + 3])) << 24;
}

/// Where the last table of the PCF file that begins with `inicio` starts; 0 when `inicio` is not
/// the start of a PCF file, or its table of contents is not whole in it.
qint64 ultimaTablaPcf(const QByteArray &inicio)
{
    if (!inicio.startsWith("\1fcp") || inicio.size() < 8)
        return 0;
    const quint32 tablas = std::min(palabra(inicio, 4), MaxTablasPcf);
    if (inicio.size() < 8 + qsizetype(tablas) * 16)
        return 0;
    qint64 ultima = 0;
    for (quint32 i = 0; i < tablas; ++i)
        ultima = std::max(ultima, qint64(palabra(inicio, 8 + qsizetype(i) * 16 + 12)));
    return ultima;
}

/// Inflates the gzip data `comprimido` as far as `hasta` bytes, keeping the first `guardar` in
/// `inicio`; how many bytes it gave (no more than `hasta`), -1 when it is not gzip data.
qint64 inflar(const QByteArray &comprimido, qint64 hasta, qsizetype guardar, QByteArray &inicio)
{
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return -1;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(comprimido.constData()));
    z.avail_in = uInt(comprimido.size());
    std::vector<Bytef> trozo(64 * 1024);
    qint64 dados = 0;
    int estado = Z_OK;
    while (estado == Z_OK && dados < hasta) {
        z.next_out = trozo.data();
        z.avail_out = uInt(std::min<qint64>(qint64(trozo.size()), hasta - dados));
        const uInt pedidos = z.avail_out;
        estado = inflate(&z, Z_NO_FLUSH);
        const qsizetype salieron = qsizetype(pedidos - z.avail_out);
        if (inicio.size() < guardar)
            inicio.append(reinterpret_cast<const char *>(trozo.data()),
                          std::min(salieron, guardar - inicio.size()));
        dados += salieron;
        if (estado == Z_BUF_ERROR && salieron > 0)
            estado = Z_OK;
    }
    inflateEnd(&z);
    return estado == Z_DATA_ERROR || estado == Z_STREAM_ERROR || estado == Z_MEM_ERROR ? -1 : dados;
}

/// Why the font at `ruta`, a PCF file plain or gzip-compressed, is not read: a table that starts
/// past its end or past MaxBytesPcf. Empty when it is read (any other font too).
QString tablasFuera(const QString &ruta)
{
    const QString fuera = QStringLiteral("está dañada: sus tablas empiezan más allá del final "
                                         "del archivo");
    const QString lejos = QStringLiteral("es demasiado grande: sus tablas empiezan más allá de "
                                         "los %1 MB que se leen")
                              .arg(MaxBytesPcf / (1024 * 1024));
    const qsizetype tabla = 8 + qsizetype(MaxTablasPcf) * 16;
    const auto cabeza = shared::leerArchivo(ruta, tabla);
    if (!cabeza)
        return {};
    if (cabeza->startsWith("\1fcp")) {
        struct stat st = {};
        const qint64 ultima = ultimaTablaPcf(*cabeza);
        if (::stat(shared::nombreNativo(ruta).constData(), &st) != 0)
            return {};
        return ultima >= qint64(st.st_size) ? fuera : QString();
    }
    const auto bytes =
        cabeza->startsWith("\x1f\x8b") ? shared::leerArchivo(ruta, MaxBytesPcf) : std::nullopt;
    if (!bytes)
        return {};
    QByteArray inicio;
    // The table of contents first; then as far as its last table, inflating no more.
    if (inflar(*bytes, tabla, tabla, inicio) < 0)
        return {};
    const qint64 ultima = ultimaTablaPcf(inicio);
    if (ultima == 0)
        return {};
    if (ultima > MaxBytesPcf)
        return lejos;
    QByteArray nada;
    const qint64 largo = inflar(*bytes, ultima + 1, 0, nada);
    return largo >= 0 && largo <= ultima ? fuera : QString();
}

} // namespace

Tipografia importar(const QString &ruta, const QStringList &caracteres, const Opciones &opciones)
{
    Tipografia t;
    const QString nombre = QDir::toNativeSeparators(ruta);
    if (const shared::FalloLectura fallo = shared::probarLectura(ruta);
        fallo != shared::FalloLectura::Ninguno) {
        t.error = QStringLiteral("No se puede leer \"%1\"").arg(nombre) +
                  shared::conMotivo(shared::motivoLectura(fallo));
        return t;
    }
    if (const QString motivo = tablasFuera(ruta); !motivo.isEmpty()) {
        t.error = QStringLiteral("La tipografía \"%1\" %2.").arg(nombre, motivo);
        return t;
    }
    Cara cara;
    FT_Error error = 0;
    if (!cara.abrir(ruta, error)) {
        t.error = error == FT_Err_Out_Of_Memory
                      ? QStringLiteral("No hay memoria para leer \"%1\".").arg(nombre)
                      : QStringLiteral("\"%1\" no es una tipografía que se pueda leer (BDF, PCF, "
                                       "TrueType u OpenType).")
                            .arg(nombre);
        return t;
    }
    FT_Face face = cara.cara();
    t.nombre = nombreDe(face);
    elegirMapa(face);
    FT_Library biblioteca = cara.biblioteca();
    if (FT_IS_SCALABLE(face))
        importarContorno(biblioteca, face, caracteres, opciones, t);
    else if (face->num_fixed_sizes > 0)
        importarMapa(biblioteca, face, juegoDe(face), caracteres, t);
    else
        t.error = QStringLiteral("no tiene ningún tamaño que se pueda usar");
    if (!t.error.isEmpty()) {
        t.error = QStringLiteral("La tipografía \"%1\" %2.").arg(nombre, t.error);
        t.propuestas.clear();
        t.avisos.clear();
        return t;
    }
    avisarPocosPuntos(t, opciones);
    avisarMayusculasBajas(t, opciones);
    return t;
}

bool Propuesta::enBlanco() const
{
    return std::all_of(glifo.cbegin(), glifo.cend(), [](qint16 v) { return v == 0; });
}

int existentes(const QString &carpeta, const QString &nombre, const QList<Propuesta> &elegidas)
{
    const shared::Fuente fuente = shared::leerFuente(mdlArchivos::rutaArchivo(carpeta, nombre));
    int n = 0;
    for (const Propuesta &p : elegidas) {
        if (!p.guardable())
            continue;
        const shared::Busqueda busqueda = shared::buscarRegistro(fuente, p.caracter);
        n += busqueda.malformado == 0 && busqueda.registro != 0;
    }
    return n;
}

Guardado guardar(const QString &carpeta, const QString &nombre, const QList<Propuesta> &elegidas)
{
    Guardado g;
    for (const Propuesta &p : elegidas) {
        if (!p.guardable())
            continue;
        const mdlArchivos::PlanGrabar plan = mdlArchivos::planGrabar(carpeta, nombre, p.caracter);
        g.resultado = mdlArchivos::grabar(plan, p.glifo, &g.motivo);
        if (g.resultado != mdlArchivos::Resultado::Hecho) {
            g.caracter = p.caracter;
            return g;
        }
        g.motivo.clear();
        ++g.guardados;
    }
    return g;
}

} // namespace glyph::importacion
