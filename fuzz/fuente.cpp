// The font file's readers on arbitrary bytes: the whole-file reader, the check made when a file
// is chosen, every lookup (the shared one, the editor's and the composer's index of a font) and
// the record writer on whatever the file already holds. The bytes are written once to a scratch
// file, since these readers take a path.
#include "fuzz/Comprobar.h"

#include "glyph/core/mdlArchivos.h"
#include "message/core/mdlArchivos.h"
#include "shared/core/Archivos.h"
#include "shared/core/Fuente.h"
#include "sign/core/Plan.h"

#include <QHash>

#include <algorithm>

namespace
{

using shared::BytesRegistro;
using shared::FontRecord;
using shared::Fuente;

/// The characters looked up: the first ones the file keys (one or two bytes each), a few of the
/// editor's list, one that no record can key and the empty one, which never matches.
QStringList caracteresBuscados(const Fuente &font)
{
    QStringList caracteres;
    for (qsizetype n = 0; n < std::min<qsizetype>(font.registros.size(), 32); ++n) {
        if (font.registros[n] && !caracteres.contains(font.registros[n]->character))
            caracteres << font.registros[n]->character;
    }
    for (const QString &c : {QStringLiteral("a"), QStringLiteral("\u00F1"), QStringLiteral("Z"),
                             QStringLiteral("0"), QStringLiteral("\u20AC\u20AC\u20AC"), QString()})
        if (!caracteres.contains(c))
            caracteres << c;
    return caracteres;
}

/// Every record as the bytes stand: a length field above 2 is malformed; any other record
/// encodes back to its own bytes, up to the padding, which the writer fills with 0.
void comprobarRegistros(const QByteArray &bytes, const Fuente &font)
{
    const qsizetype enteros =
        std::min<qsizetype>(bytes.size() / BytesRegistro, shared::MaxRegistros);
    COMPROBAR(font.fallo == shared::FalloLectura::Ninguno);
    COMPROBAR(font.registros.size() == enteros);
    for (qsizetype n = 0; n < enteros; ++n) {
        const QByteArrayView registro =
            QByteArrayView(bytes).sliced(n * BytesRegistro, BytesRegistro);
        const quint16 largo = shared::largoCaracter(registro);
        COMPROBAR(font.registros[n].has_value() == (largo <= 2));
        if (!font.registros[n])
            continue;
        COMPROBAR(*font.registros[n] == shared::decodificarRegistro(registro));
        const auto codificado = shared::codificarRegistro(*font.registros[n]);
        COMPROBAR(codificado.has_value());
        COMPROBAR(QByteArrayView(*codificado).first(22 + largo) == registro.first(22 + largo));
        COMPROBAR(codificado->sliced(22 + largo).count('\0') == 2 - largo);
    }
}

/// What every lookup must find, from one pass over the records: the first record each character
/// keys, and the first malformed record.
struct Esperado {
    QHash<QString, qsizetype> primero; ///< record number
    qsizetype primerMalo = 0;

    explicit Esperado(const Fuente &font)
    {
        for (qsizetype n = 0; n < font.registros.size(); ++n) {
            if (!font.registros[n]) {
                if (primerMalo == 0)
                    primerMalo = n + 1;
            } else if (const QString &c = font.registros[n]->character;
                       !c.isEmpty() && !primero.contains(c)) {
                primero.insert(c, n + 1);
            }
        }
    }
    shared::Busqueda busqueda(const QString &c) const
    {
        shared::Busqueda l;
        l.registro = int(primero.value(c, 0));
        l.malformado =
            primerMalo != 0 && (l.registro == 0 || primerMalo < l.registro) ? int(primerMalo) : 0;
        return l;
    }
};

bool mismoGlifo(const shared::Glifo *a, const shared::Glifo *b)
{
    return a == nullptr ? b == nullptr : b != nullptr && *a == *b;
}

/// A lookup finds the first record keyed by the character, and notes the first malformed record
/// before it; the editor, Pasacor's index and the search that opens the file all agree with it.
void comprobarBusquedas(const QString &ruta, const Fuente &font)
{
    const Esperado esperado(font);
    const QStringList caracteres = caracteresBuscados(font);
    const auto glifos = glyph::mdlArchivos::glifosDelArchivo(ruta, caracteres);
    COMPROBAR(glifos.size() == caracteres.size());
    const message::mdlArchivos::MedidaFuente medida(ruta);

    for (qsizetype i = 0; i < caracteres.size(); ++i) {
        const QString &c = caracteres[i];
        const shared::Busqueda busqueda = shared::buscarRegistro(font, c);
        const shared::Busqueda debida = esperado.busqueda(c);
        COMPROBAR(busqueda.registro == debida.registro && busqueda.malformado == debida.malformado);

        const shared::Glifo *glifo = shared::buscarGlifo(font, c);
        COMPROBAR((glifo != nullptr) == (debida.hallado() != 0));
        if (glifo)
            COMPROBAR(*glifo == font.registros[debida.hallado() - 1]->columns);
        COMPROBAR(glifos[i].has_value() == (glifo != nullptr));
        if (glifo)
            COMPROBAR(*glifos[i] == *glifo);
        COMPROBAR(mismoGlifo(medida.glifo(c), glifo));
        COMPROBAR(medida.ancho(c) == (glifo ? message::mdlArchivos::anchoGlifo(*glifo) : 0));
        // The search that opens the file itself, for the first character and the one no
        // record keys (each opening reads the file again).
        if (i == 0 || c.size() > 2)
            COMPROBAR(shared::BuscarCaracter(ruta, c) == debida.hallado());
    }
    // Pasacor's index of one-character keys, made once when the font is read, for every
    // character of the first 256 and every one the file keys.
    QList<QChar> solos;
    for (int u = 0; u < 256; ++u)
        solos << QChar(u);
    for (auto it = esperado.primero.cbegin(); it != esperado.primero.cend(); ++it)
        if (it.key().size() == 1 && it.key().at(0).unicode() >= 256)
            solos << it.key().at(0);
    for (const QChar c : solos) {
        const int n = esperado.busqueda(QString(c)).hallado();
        const shared::Glifo *glifo = n != 0 ? &font.registros[n - 1]->columns : nullptr;
        COMPROBAR(mismoGlifo(medida.glifo(c), glifo));
        COMPROBAR(medida.ancho(c) == (glifo ? message::mdlArchivos::anchoGlifo(*glifo) : 0));
        COMPROBAR(medida.enviadas(c) == (glifo ? sign::columnasGlifo(*glifo) : QByteArray()));
    }
}

/// Writing one record into the file as it is: in place over a whole record, or appended after
/// the last one, dropping a trailing partial record. Every other record stays.
void comprobarEscritura(const QString &ruta, const QByteArray &bytes, const Fuente &antes)
{
    const qsizetype enteros = antes.registros.size();
    const FontRecord nuevo{QStringLiteral("\u00D1"), {1, 2, 4, 8, 16, 32, 64, 127, 0, -1}};
    // A file longer than a font file may be is not written into.
    if (bytes.size() >= shared::MaxBytesFuente + BytesRegistro) {
        COMPROBAR(shared::escribirRegistro(ruta, 1, nuevo) == shared::FalloEscritura::Ilegible);
        COMPROBAR(shared::leerArchivo(ruta, bytes.size() + 1) == bytes);
        return;
    }
    if (enteros >= shared::MaxRegistros)
        return;
    const int numero = 1 + int(quint8(bytes.isEmpty() ? 0 : bytes.back()) % (enteros + 1));
    COMPROBAR(shared::escribirRegistro(ruta, numero, nuevo) == shared::FalloEscritura::Ninguno);

    const Fuente despues = shared::leerFuente(ruta);
    COMPROBAR(despues.registros.size() == std::max<qsizetype>(enteros, numero));
    for (qsizetype n = 0; n < despues.registros.size(); ++n)
        COMPROBAR(despues.registros[n] == (n == numero - 1 ? nuevo : antes.registros[n]));
    const auto escrito = shared::leerArchivo(ruta);
    COMPROBAR(escrito.has_value());
    COMPROBAR(escrito->size() == (numero > enteros ? numero * BytesRegistro : bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    const QString ruta = fuzz::escribir(QStringLiteral("fuente.ffg"), bytes);

    const Fuente font = shared::leerFuente(ruta);
    comprobarRegistros(bytes, font);

    const bool malformado = bytes.size() >= 2 && shared::largoCaracter(bytes) > 2;
    COMPROBAR(shared::chequearFuente(ruta) ==
              (malformado ? shared::FalloLectura::Malformado : shared::FalloLectura::Ninguno));
    COMPROBAR(shared::ContarRegistros(ruta) == font.registros.size() + 1);

    comprobarBusquedas(ruta, font);
    comprobarEscritura(ruta, bytes, font);
    return 0;
}
