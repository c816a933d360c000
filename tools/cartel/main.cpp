#include "tools/cartel/core/Linea.h"
#include "tools/cartel/core/Opciones.h"
#include "tools/cartel/forms/Ventana.h"

#include "shared/core/Archivos.h"
#include "shared/forms/Arranque.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <thread>

namespace
{

/// Whether Qt has somewhere to show a window: a display, or a platform named on purpose.
bool hayPantalla()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

/// The sign with its window: the line runs on a thread of its own, so that its timing never
/// waits for painting, and the window watches it.
int conVentana(int &argc, char *argv[], const cartel::Opciones &opciones)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CartelVirtual"));
    shared::prepararAplicacion(app);
    // Closing the window stops the line; the program ends when the line is down.
    QApplication::setQuitOnLastWindowClosed(false);

    cartel::Linea *linea = nullptr;
    cartel::VentanaCartel ventana(opciones.ancho, opciones.cargar, [&linea] { linea->detener(); });
    cartel::Linea lineaConVentana(opciones, &ventana);
    linea = &lineaConVentana;

    int codigo = 0;
    std::thread hilo([&] {
        codigo = linea->ejecutar();
        QMetaObject::invokeMethod(
            &ventana,
            [&ventana] {
                ventana.lineaTerminada();
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    });
    QApplication::exec();
    linea->detener(); // when the loop ended for another reason
    hilo.join();
    return codigo;
}

} // namespace

int main(int argc, char *argv[])
{
    shared::ignorarLimiteDeTamano();
    QStringList argumentos;
    for (int i = 0; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    const cartel::Analisis analisis = cartel::analizarOpciones(argumentos);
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

    if (!analisis.opciones.sinVentana) {
        if (hayPantalla())
            return conVentana(argc, argv, analisis.opciones);
        std::fputs("CartelVirtual: no hay pantalla gráfica (DISPLAY, WAYLAND_DISPLAY ni "
                   "QT_QPA_PLATFORM): sigue sin ventana, como con --sin-ventana.\n",
                   stderr);
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("CartelVirtual"));
    cartel::Linea linea(analisis.opciones);
    return linea.ejecutar();
}
