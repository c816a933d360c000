#pragma once

#include "tools/cartel/core/Memoria.h"
#include "tools/cartel/core/Protocolo.h"

#include "sign/core/Reproduccion.h"

#include <QString>
#include <QStringList>

namespace cartel
{

struct Opciones {
    QString carpeta; ///< the working folder; links go in its folder puertos
    int puerto = 0;  ///< the COM number; 0 takes the lowest free one
    bool velocidad = false;
    int demora = 0;       ///< ms from a byte's arrival to its answer
    int vuelveTras = 500; ///< ms the line stays down after it drops (Fallas::caidaEn)
    Fallas fallas;
    QString memoria; ///< where the memory goes; empty for nowhere
    Formato formato = Formato::Texto;
    bool sinVentana = false;         ///< only the line: no window, no display needed
    int ancho = sign::AnchoPantalla; ///< columns of the window's display
    QString imagen;      ///< where the picture of each completed recording goes; empty for none
    QString cargar;      ///< a json memory the sign starts with; empty for an empty memory
    QString tiempos;     ///< where the moments of every byte and answer go on exit; empty for none
    QByteArray cargados; ///< the data bytes read from `cargar`
    bool cargadosCompleta = false;
};

struct Analisis {
    enum Resultado { Seguir, Ayuda, Error };
    Resultado resultado = Seguir;
    Opciones opciones;
    QString error; ///< for Error: what was wrong, in Spanish
};

/// Reads the command line (the program name first).
Analisis analizarOpciones(const QStringList &argumentos);

QString textoAyuda();

} // namespace cartel
