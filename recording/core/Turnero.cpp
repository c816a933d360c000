/*
 * Builds the queue-number recording from fixed digit tables, one per style, with no font file.
 * `columnasDigito` turns one row of a table into bytes, and `planTurnero` lays out the numbers 00
 * to 99 as units of a `sign::Plan`, five units per number, the last one carrying the number as its
 * progress mark.
 */
#include "recording/core/Turnero.h"

#include "sign/core/Lenguaje.h"

namespace recording
{

namespace
{

constexpr int B = sign::byte::BlankColumn;

constexpr int style1[10][6] = {
    {62, 127, 99, 99, 127, 62}, {B, 4, 70, 127, 127, 64}, {66, 97, 113, 89, 79, 102},
    {34, 99, 73, 73, 127, 54},  {15, 15, 8, 8, 127, 127}, {47, 79, 73, 73, 121, 50},
    {62, 127, 73, 73, 121, 50}, {3, 3, 113, 121, 15, 7},  {54, 127, 73, 73, 127, 54},
    {38, 79, 73, 73, 127, 62},
};

constexpr int style2[10][4] = {
    {127, 65, 65, 127}, {B, B, B, 127},     {121, 73, 73, 79}, {73, 73, 73, 127},  {15, 8, 8, 127},
    {79, 73, 73, 121},  {127, 72, 72, 120}, {1, 1, 1, 127},    {127, 73, 73, 127}, {15, 9, 9, 127},
};

constexpr int style3[10][5] = {
    {62, 65, 65, 65, 62}, {B, B, 4, 2, 127},    {B, 98, 81, 73, 70},  {34, 65, 73, 73, 54},
    {15, 8, 8, 8, 126},   {39, 73, 73, 73, 49}, {62, 73, 73, 73, 50}, {1, 1, 1, 1, 127},
    {54, 73, 73, 73, 54}, {38, 73, 73, 73, 62},
};

// Copies each int into one char, in order; N comes from the row's array type, so a style 1 digit
// gives 6 bytes, style 2 gives 4 and style 3 gives 5.
template <std::size_t N> QByteArray lista(const int (&columns)[N])
{
    QByteArray bytes;
    for (const int c : columns)
        bytes.append(char(c));
    return bytes;
}

} // namespace

QByteArray columnasDigito(int d, int s)
{
    // A digit or style out of range gives an empty array, and `planTurnero` adds it as it is.
    if (d < 0 || d > 9)
        return {};
    switch (s) {
    case 1:
        return lista(style1[d]);
    case 2:
        return lista(style2[d]);
    case 3:
        return lista(style3[d]);
    default:
        return {};
    }
}

sign::Plan planTurnero(int s)
{
    using sign::ClaseUnidad;
    namespace byte = sign::byte;
    sign::Plan plan;
    plan.arranque = sign::Arranque::UnIntento;
    plan.formaProgreso = sign::FormaProgreso::Numero;
    plan.abrirTramo({});
    // Each is a single byte, passed to `agregar` as a one-byte view of the local.
    const char blanca = char(byte::BlankColumn), fin = char(byte::NumberEnd),
               avance = char(byte::ParagraphEnd);
    // Tens outside and units inside give the order 00, 01, … 99: 100 numbers, 500 units. For t=4,
    // u=7 the units are '4', blank, '7', NumberEnd, then ParagraphEnd with progreso 47.
    for (int t = 0; t <= 9; ++t) {
        for (int u = 0; u <= 9; ++u) {
            plan.agregar(ClaseUnidad::Digito, char16_t(u'0' + t), columnasDigito(t, s));
            plan.agregar(ClaseUnidad::Control, u' ', QByteArrayView(&blanca, 1));
            plan.agregar(ClaseUnidad::Digito, char16_t(u'0' + u), columnasDigito(u, s));
            plan.agregar(ClaseUnidad::Control, u' ', QByteArrayView(&fin, 1));
            // The number shows once its last byte went well.
            plan.agregar(ClaseUnidad::Control, u' ', QByteArrayView(&avance, 1)).progreso =
                qint16(t * 10 + u);
        }
    }
    return plan;
}

} // namespace recording
