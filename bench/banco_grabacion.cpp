// Records a message that fills the sign (2046 column units) into the virtual sign with the
// line speed emulated, and compares the time taken with what the wire alone needs: every
// byte and its answer are 10 bits each at 9600 baud. Prints the ratio and the CPU time used.
//   banco_grabacion CARTEL_VIRTUAL

#include "message/core/mdlArchivos.h"
#include "recording/core/Grabacion.h"
#include "recording/core/mdlPuertoSerie.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace
{

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times the exchange itself: from the start handshake ("Comenzando grabación...") to the end,
// leaving out the fixed settling waits of the recognition.
class Estado : public recording::EstadoGrabacion
{
public:
    void iniciar() override {}
    void setProgreso(const QString &) override {}
    bool LogLine(const QString &texto, bool nuevaLinea) override
    {
        log += (nuevaLinea ? QStringLiteral("\n") : QString()) + texto;
        if (texto == QStringLiteral("Comenzando grabación...")) {
            clock.start();
            cpuAtStart = cpuSeconds();
        }
        return true;
    }
    void terminar() override
    {
        wallTransfer = double(clock.nsecsElapsed()) / 1e9;
        cpuTransfer = cpuSeconds() - cpuAtStart;
    }

    QString log;
    QElapsedTimer clock;
    double cpuAtStart = 0, wallTransfer = 0, cpuTransfer = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: banco_grabacion CARTEL_VIRTUAL\n");
        return 2;
    }
    QTemporaryDir dir;
    QDir work(dir.path());
    work.mkpath(QStringLiteral("tipografias"));
    const QString fontPath = work.filePath(QStringLiteral("tipografias/banco.ffg"));

    // A 5-column glyph: with separation 1 it takes 6 units; 340 of them, a blink, four spaces
    // of one column and the 201 that follows the paragraph fill the sign exactly.
    QByteArray record(24, '\0');
    record[0] = 1;
    record[2] = 'M';
    const qint16 columns[5] = {127, 2, 4, 2, 127};
    for (int c = 0; c < 5; ++c) {
        record[4 + 2 * c] = char(columns[c] & 0xFF);
        record[5 + 2 * c] = char(columns[c] >> 8);
    }
    QFile font(fontPath);
    if (!font.open(QIODevice::WriteOnly) || font.write(record) != record.size())
        return 1;
    font.close();
    const QString text = QString(340, QLatin1Char('M')) + QStringLiteral("<0>    ");
    const int spaceColumns = 1;
    message::ParagraphRecord p = message::nuevoParrafo(1);
    p.text = text;
    p.fontFile = QStringLiteral("banco.ffg");
    p.columnCount = message::mdlArchivos::ContarColumnas(text, fontPath, 1, spaceColumns);
    const int units = message::CapacidadOcupada({p}, 0);

    QProcess sign;
    const QString memory = work.filePath(QStringLiteral("memoria.json"));
    sign.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sign.start(QString::fromLocal8Bit(argv[1]),
               {QStringLiteral("--carpeta"), dir.path(), QStringLiteral("--puerto"),
                QStringLiteral("1"), QStringLiteral("--velocidad"), QStringLiteral("--memoria"),
                memory, QStringLiteral("--sin-ventana")});
    QByteArray out;
    while (!out.contains("listo en COM") && sign.waitForReadyRead(10000))
        out += sign.readAllStandardOutput();
    if (!out.contains("listo en COM")) {
        std::fprintf(stderr, "el cartel virtual no arrancó\n");
        return 1;
    }

    recording::PuertoSerie link(dir.path());
    Estado estado;
    QElapsedTimer whole;
    const double cpu0 = cpuSeconds();
    whole.start();
    const bool ok = recording::Grabacion(link, estado, QStringLiteral("1"), spaceColumns)
                        .GrabarTotal({p}, work.filePath(QStringLiteral("tipografias")), false);
    const double wallWhole = double(whole.nsecsElapsed()) / 1e9;
    const double cpuWhole = cpuSeconds() - cpu0;

    sign.terminate();
    sign.waitForFinished(5000);
    QFile file(memory);
    file.open(QIODevice::ReadOnly);
    const QJsonObject received = QJsonDocument::fromJson(file.readAll()).object();
    const qsizetype bytes = received.value(QStringLiteral("recibidos")).toArray().size();
    const qsizetype transferBytes = bytes - 2; // all but the recognition's 195 and 1
    const double wire = double(transferBytes) * 2 * 10 / 9600;

    std::printf("mensaje: %d unidades de columna de %d; grabación %s\n", units,
                message::SignCapacity, ok ? "correcta" : "CON ERRORES");
    std::printf("bytes intercambiados: %lld (%lld desde el inicio de la grabación)\n",
                static_cast<long long>(bytes), static_cast<long long>(transferBytes));
    std::printf("tiempo total: %.3f s (incluye 1 s de esperas fijas del reconocimiento)\n",
                wallWhole);
    std::printf("grabación: %.3f s; límite del cable: %.3f s; razón: %.4f\n", estado.wallTransfer,
                wire, estado.wallTransfer / wire);
    std::printf("CPU del proceso: %.3f s en la grabación (%.2f %% del tiempo), %.3f s en total "
                "(%.2f %%)\n",
                estado.cpuTransfer, 100 * estado.cpuTransfer / estado.wallTransfer, cpuWhole,
                100 * cpuWhole / wallWhole);
    if (!ok || units != message::SignCapacity) {
        std::fprintf(stderr, "%s\n", qPrintable(estado.log));
        return 1;
    }
    return 0;
}
