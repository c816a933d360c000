#include "Linea.h"
#include "Opciones.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("CartelVirtual"));

    const cartel::Analisis analisis = cartel::analizarOpciones(QCoreApplication::arguments());
    switch (analisis.resultado) {
    case cartel::Analisis::Ayuda:
        std::fputs(cartel::textoAyuda().toUtf8().constData(), stdout);
        return 0;
    case cartel::Analisis::Error:
        std::fprintf(stderr, "CartelVirtual: %s\nUse --help para ver las opciones.\n",
                     analisis.error.toUtf8().constData());
        return 2;
    case cartel::Analisis::Seguir:
        break;
    }
    cartel::Linea linea(analisis.opciones);
    return linea.ejecutar();
}
