#pragma once

#include "fuzz/Comprobar.h"

#include "sign/core/Lenguaje.h"
#include "tools/cartel/core/Memoria.h"

namespace fuzz
{

/// How the virtual sign reads its memory into paragraphs, whatever the bytes: no column is lost
/// or made up, every paragraph but a trailing run is closed by a 201 of its own, a turnero number
/// is a closed paragraph ending in 208, and the text form draws each paragraph.
inline void comprobarParrafos(const QByteArray &datos, const QByteArray &texto)
{
    const QList<cartel::Parrafo> parrafos = cartel::decodificar(datos);
    qsizetype columnas = 0;
    qsizetype elementos = 0;
    for (qsizetype n = 0; n < parrafos.size(); ++n) {
        const cartel::Parrafo &p = parrafos[n];
        COMPROBAR(p.cerrado || (n == parrafos.size() - 1 && !p.elementos.isEmpty()));
        COMPROBAR(p.numero == (p.cerrado && !p.elementos.isEmpty() &&
                               quint8(p.elementos.back()) == sign::byte::NumberEnd));
        const QByteArray deColumnas = p.columnas();
        for (const char c : deColumnas)
            COMPROBAR(cartel::esColumna(quint8(c)));
        COMPROBAR(cartel::efectosParrafo(p).size() == p.elementos.size() - deColumnas.size());
        columnas += deColumnas.size();
        elementos += p.elementos.size() + (p.cerrado ? 1 : 0);
    }
    qsizetype columnasEnDatos = 0;
    for (const char c : datos)
        columnasEnDatos += cartel::esColumna(quint8(c)) ? 1 : 0;
    COMPROBAR(columnas == columnasEnDatos);
    // A 201 either closes a paragraph or joins the next 209 into one separator element.
    COMPROBAR(elementos <= datos.size());
    COMPROBAR(elementos + datos.count(char(sign::byte::ParagraphEnd)) >= datos.size());

    const QString dibujo = QString::fromUtf8(texto);
    COMPROBAR(dibujo.count(QStringLiteral("\nPárrafo ")) == parrafos.size());
}

} // namespace fuzz
