/*
 * Checks that the animation made from the sign player's pass keeps the player's timing and
 * drawing. Each test plays bytes at a display width with sign::reproducir and compares the result
 * with one of two things. The first is the stills that shared::cuadrosDeAnimacion keeps. The
 * second is a GIF written by shared::guardarAnimacion and read back through leerGif. Every GIF
 * goes into one temporary folder owned by the test object, whose validity initTestCase checks
 * before any test runs.
 */
#include "tests/support/Gif.h"

#include "shared/render/Animacion.h"
#include "sign/core/Lenguaje.h"

#include <QTemporaryDir>
#include <QTest>

namespace b = sign::byte;

namespace
{

// Each int is cut to a char, so sign codes above 127 keep their low eight bits in the array.
QByteArray datos(std::initializer_list<int> bytes)
{
    QByteArray d;
    for (int x : bytes)
        d.append(char(x));
    return d;
}

// A short text with effects whose stills last from 8 ms (the wipe's) to seconds.
QByteArray conEfectos()
{
    return datos({0x7F,
                  0x09,
                  0x09,
                  0x7F,
                  b::BlankColumn,
                  0x41,
                  b::ShortPause,
                  0x3E,
                  0x41,
                  0x3E,
                  b::Blink,
                  0x01,
                  0x7F,
                  0x01,
                  b::WipeLeft,
                  0x22,
                  0x14,
                  0x08,
                  b::ExitDown,
                  b::ParagraphEnd,
                  b::MessageSeparator,
                  0x7F,
                  b::ExitRight,
                  b::ParagraphEnd});
}

QImage comoRgb(const QImage &imagen)
{
    return imagen.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestAnimacion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // What the picture keeps of the player's pass: its stills in order, none shorter than
    // viewers show, each ending when the player ends it.
    void stillsKeepThePlayersTimes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("ancho");
        QTest::newRow("efectos") << conEfectos() << 12;
        QTest::newRow("solo columnas") << datos({0x01, 0x02, 0x04, 0x08}) << 5;
        QTest::newRow("nada") << QByteArray() << 8;
    }
    void stillsKeepThePlayersTimes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, ancho);
        // pasada is the player's full pass; mostrados is what a viewer gets of it, and at least
        // one still must come out even for empty input.
        const QList<sign::Cuadro> pasada = sign::reproducir(bytes, ancho);
        const QList<sign::Cuadro> mostrados = shared::cuadrosDeAnimacion(pasada);
        QVERIFY(!mostrados.isEmpty());

        // Running end time of each player still: stills of 8, 8 and 500 ms end at 8, 16 and 516.
        QList<qint64> finDelReproductor;
        qint64 t = 0;
        for (const sign::Cuadro &c : pasada)
            finDelReproductor.append(t += c.ms);

        qint64 fin = 0;
        qsizetype desde = 0;
        for (qsizetype k = 0; k < mostrados.size(); ++k) {
            const sign::Cuadro &c = mostrados[k];
            // Shown stills last at least 20 ms and whole hundredths of a second, because GIF
            // delays are counted in hundredths.
            QVERIFY2(c.ms >= 20 && c.ms % 10 == 0, qPrintable(QString::number(c.ms)));
            // Neighbouring stills with the same columns must have been merged into one.
            if (k > 0)
                QVERIFY(c.columnas != mostrados[k - 1].columnas);
            fin += c.ms;
            // The player's still that ends then is this one.
            qsizetype i = desde;
            // Searches forward from the last match for the first player still ending no earlier
            // than 5 ms before this one. With ends 8, 16, 516 and a shown end of 520, the search
            // stops at 516, which is within the 5 ms allowed for rounding to tens.
            while (i < pasada.size() && finDelReproductor[i] < fin - 5)
                ++i;
            QVERIFY2(i < pasada.size(), qPrintable(QStringLiteral("cuadro %1").arg(k)));
            QVERIFY(qAbs(finDelReproductor[i] - fin) <= 5);
            QCOMPARE(pasada[i].columnas, c.columnas);
            // The next shown still is matched only past this one, so shown stills follow the
            // player's order.
            desde = i + 1;
        }
        QVERIFY(qAbs(fin - sign::duracion(pasada)) <= 5);
        if (bytes == conEfectos()) // the wipe's stills are too short to be shown one by one
            QVERIFY(mostrados.size() < pasada.size());
    }

    // giflib reads back, frame by frame, the drawing of each still and its time, looping.
    void gifDecodesToTheStills()
    {
        const shared::EstiloPuntos estilo{5, 3, 2};
        const QList<sign::Cuadro> pasada = sign::reproducir(conEfectos(), 12);
        const QString ruta = m_dir.filePath(QStringLiteral("efectos.gif"));
        QString error;
        QVERIFY2(shared::guardarAnimacion(ruta, pasada, &error, estilo), qPrintable(error));

        const GifLeido gif = leerGif(ruta);
        QVERIFY2(gif.error.isEmpty(), qPrintable(gif.error));
        QVERIFY(gif.bucle);
        const QList<sign::Cuadro> mostrados = shared::cuadrosDeAnimacion(pasada);
        QCOMPARE(gif.cuadros.size(), mostrados.size());
        for (qsizetype k = 0; k < mostrados.size(); ++k) {
            // The GIF's delay, in hundredths, times ten must equal the still's milliseconds
            // exactly.
            QCOMPARE(gif.centesimas[k] * 10, mostrados[k].ms);
            // Both images are converted to RGB32 so that a palette-indexed GIF frame compares by
            // colour, not by pixel format.
            QVERIFY2(comoRgb(gif.cuadros[k]) ==
                         comoRgb(shared::dibujarCartel(mostrados[k].columnas, estilo)),
                     qPrintable(QStringLiteral("cuadro %1").arg(k)));
        }
    }

    void emptyPassIsADarkDisplay()
    {
        const QString ruta = m_dir.filePath(QStringLiteral("vacia.gif"));
        QString error;
        // Empty bytes at width 10 still give one frame: ten blank columns drawn in the default
        // style.
        QVERIFY2(shared::guardarAnimacion(ruta, sign::reproducir({}, 10), &error),
                 qPrintable(error));
        const GifLeido gif = leerGif(ruta);
        QCOMPARE(gif.cuadros.size(), 1);
        QVERIFY(comoRgb(gif.cuadros[0]) ==
                comoRgb(shared::dibujarCartel(QByteArray(10, char(b::BlankColumn)))));
    }

    void aFailedSaveSaysWhy()
    {
        QString error;
        // The nested folders do not exist inside the temporary folder, so the save has to fail and
        // fill error.
        QVERIFY(!shared::guardarAnimacion(m_dir.filePath(QStringLiteral("no/hay/carpeta.gif")),
                                          sign::reproducir(conEfectos(), 8), &error));
        QVERIFY(!error.isEmpty());
    }

private:
    // Lives as long as the test object, so every GIF written here is removed together with it.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestAnimacion)
#include "test_animacion.moc"
