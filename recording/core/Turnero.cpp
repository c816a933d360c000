#include "recording/core/Turnero.h"

#include "recording/core/PlanGrabacion.h"

namespace recording
{

namespace
{

constexpr int B = BlankColumn;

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

template <std::size_t N> QList<int> lista(const int (&columns)[N])
{
    return QList<int>(std::begin(columns), std::end(columns));
}

} // namespace

QList<int> columnasDigito(int d, int s)
{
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

QList<int> bytesNumeroTurnero(int tens, int units, int s)
{
    return columnasDigito(tens, s) + QList<int>{BlankColumn} + columnasDigito(units, s) +
           QList<int>{NumberEnd, NumberAdvance};
}

} // namespace recording
