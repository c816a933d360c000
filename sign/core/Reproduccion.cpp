/*
 * Plays a recording's data bytes on a virtual display as a list of timed stills. reproducir walks
 * the bytes once: each column byte enters a Pasada at the right and adds a still, and each known
 * command adds a pause, a blink, darkness or a step-by-step exit. Pasada holds the current display
 * and the stills so far, and each motion helper appends one still per step, so the list grows with
 * the text. apagada and duracion only read a finished list.
 */
#include "sign/core/Reproduccion.h"

#include "sign/core/Lenguaje.h"

#include <algorithm>

namespace sign
{

namespace
{

// Every cell starts as this byte, and an exit ends when all cells equal it. vacia compares against
// it, not against zero.
constexpr char Oscura = char(byte::BlankColumn);

constexpr int MsColumna = 40;
constexpr int MsPausaLarga = 2000;
constexpr int MsPausaCorta = 700;
constexpr int MsDetenido = 1500;
constexpr int Parpadeos = 3;
constexpr int MsParpadeo = 250;
constexpr int MsApagado = 1000;
constexpr int MsBarrido = 8;      // per column
constexpr int MsSaleDerecha = 15; // per column
constexpr int MsSaleAbajo = 80;   // per row
constexpr int MsSeparador = 1000;
constexpr int MsVuelta = 500;

/// The display while a pass is worked out, and the stills so far.
class Pasada
{
public:
    explicit Pasada(int ancho) : m_pantalla(ancho, Oscura) {}

    QList<Cuadro> cuadros;

    void mostrar(int ms) { cuadros.append({m_pantalla, ms}); }
    void oscura(int ms) { cuadros.append({QByteArray(m_pantalla.size(), Oscura), ms}); }

    bool vacia() const
    {
        return std::all_of(m_pantalla.cbegin(), m_pantalla.cend(),
                           [](char c) { return c == Oscura; });
    }

    // Drops the leftmost cell and appends at the right, so a column takes `ancho` steps to cross
    // the display.
    void entrar(char columna)
    {
        m_pantalla.remove(0, 1);
        m_pantalla.append(columna);
        mostrar(MsColumna);
    }

    void salirIzquierda()
    {
        // A display that is already dark adds no still here.
        while (!vacia())
            entrar(Oscura);
    }

    void salirDerecha()
    {
        while (!vacia()) {
            m_pantalla.chop(1);
            m_pantalla.prepend(Oscura);
            mostrar(MsSaleDerecha);
        }
    }

    void salirAbajo()
    {
        // Each step moves every column down one row, so the loop ends once the shifted dots of
        // every column are masked off.
        while (!vacia()) {
            // Row 1 is bit 0: a row lower is a bit higher; row 7 falls off the bottom.
            for (char &c : m_pantalla) {
                const int abajo = (quint8(c) << 1) & byte::RowBits;
                c = c == Oscura || abajo == 0 ? Oscura : char(abajo);
            }
            mostrar(MsSaleAbajo);
        }
    }

    void barrer()
    {
        // The loop stops as soon as nothing is lit. Text lit only at the right therefore costs
        // only the few steps needed to reach it.
        for (qsizetype i = m_pantalla.size() - 1; i >= 0 && !vacia(); --i) {
            m_pantalla[i] = Oscura;
            mostrar(MsBarrido);
        }
    }

    void borrar()
    {
        m_pantalla.fill(Oscura);
        mostrar(MsColumna);
    }

private:
    QByteArray m_pantalla;
};

} // namespace

QList<Cuadro> reproducir(const QByteArray &datos, int ancho)
{
    // A width below 1 is raised to 1, so the display always has a cell to shift through.
    Pasada pasada(std::max(ancho, 1));
    for (qsizetype i = 0; i < datos.size(); ++i) {
        const auto dato = quint8(datos[i]);
        if (byte::isColumn(dato)) {
            pasada.entrar(char(dato));
            continue;
        }
        switch (dato) {
        case byte::LongPause:
            pasada.mostrar(MsPausaLarga);
            break;
        case byte::ShortPause:
            pasada.mostrar(MsPausaCorta);
            break;
        case byte::Still:
            pasada.mostrar(MsDetenido);
            break;
        case byte::Blink:
            for (int k = 0; k < Parpadeos; ++k) {
                pasada.oscura(MsParpadeo);
                pasada.mostrar(MsParpadeo);
            }
            break;
        case byte::Off:
            pasada.oscura(MsApagado);
            break;
        case byte::WipeLeft:
            pasada.barrer();
            break;
        case byte::ExitRight:
            pasada.salirDerecha();
            break;
        case byte::Vanish:
            pasada.borrar();
            break;
        case byte::ExitDown:
            pasada.salirAbajo();
            break;
        case byte::ParagraphEnd:
            pasada.salirIzquierda();
            // A separator right after a paragraph end is consumed here. The text leaves once and
            // the dark still is added once, not twice.
            if (i + 1 < datos.size() && quint8(datos[i + 1]) == byte::MessageSeparator) {
                ++i;
                pasada.oscura(MsSeparador);
            }
            break;
        case byte::MessageSeparator: // alone, without its paragraph end: still a separator
            pasada.salirIzquierda();
            pasada.oscura(MsSeparador);
            break;
        default:
            break;
        }
    }
    // Whatever is still lit leaves at the left, and a dark still closes the pass, so every pass
    // ends empty. An empty input gives just that one dark still.
    pasada.salirIzquierda();
    pasada.oscura(MsVuelta);
    return pasada.cuadros;
}

bool apagada(const QList<Cuadro> &cuadros)
{
    return std::all_of(cuadros.cbegin(), cuadros.cend(), [](const Cuadro &c) {
        return std::all_of(c.columnas.cbegin(), c.columnas.cend(),
                           [](char b) { return b == Oscura; });
    });
}

qint64 duracion(const QList<Cuadro> &cuadros)
{
    qint64 ms = 0;
    for (const Cuadro &c : cuadros)
        ms += c.ms;
    return ms;
}

} // namespace sign
