// The port search as the composer runs it at every start: the whole list of COM numbers, with
// and without a `puertos` folder in the working folder. Prints the median of several searches.

#include "recording/core/mdlPuertoSerie.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace
{

double medianaMs(const QString &carpeta, int veces, qsizetype &encontrados)
{
    QList<double> ms;
    for (int k = 0; k < veces; ++k) {
        QElapsedTimer reloj;
        reloj.start();
        encontrados = recording::mdlPuertoSerie::FindPorts(carpeta).size();
        ms << double(reloj.nsecsElapsed()) / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int Veces = 9;
    QTemporaryDir sinCarpeta;
    QTemporaryDir conCarpeta;
    QDir(conCarpeta.path()).mkdir(QStringLiteral("puertos"));
    qsizetype n = 0;
    const double sistema = medianaMs(sinCarpeta.path(), Veces, n);
    std::printf("Búsqueda de puertos sin carpeta puertos: %.2f ms (mediana de %d; %lld hallados)\n",
                sistema, Veces, static_cast<long long>(n));
    const double carpeta = medianaMs(conCarpeta.path(), Veces, n);
    std::printf("Búsqueda de puertos con carpeta puertos vacía: %.2f ms (mediana de %d)\n",
                carpeta, Veces);
    return 0;
}
