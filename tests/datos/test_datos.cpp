#include "datos/FuenteTexto.h"
#include "glyph/core/mdlArchivos.h"
#include "message/core/mdlArchivos.h"
#include "sign/core/Efectos.h"
#include "shared/core/FontFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace
{

QString leerTexto(const QString &ruta)
{
    return QString::fromUtf8(readBytes(ruta));
}

int ancho(const shared::Glyph &columnas)
{
    return message::mdlArchivos::anchoGlifo(columnas);
}

} // namespace

class TestDatos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fuentes_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("anchoMaximo");
        QTest::newRow("estandar") << QStringLiteral("estandar") << 5;
        QTest::newRow("ancha") << QStringLiteral("ancha") << 7;
    }

    // Every character of the editor's list is drawn, none blank, and the built font file holds
    // exactly the drawing, in the editor's order.
    void fuentes()
    {
        QFETCH(QString, nombre);
        QFETCH(int, anchoMaximo);
        const datos::FuenteTexto fuente = datos::leerFuenteTexto(
            leerTexto(QStringLiteral(DATOS_FUENTE "/fuentes/%1.txt").arg(nombre)));
        QVERIFY2(fuente.error.isEmpty(),
                 qPrintable(QStringLiteral("línea %1: %2").arg(fuente.linea).arg(fuente.error)));

        QStringList caracteres;
        for (const shared::FontRecord &glifo : fuente.glifos) {
            caracteres << glifo.character;
            QVERIFY2(ancho(glifo.columns) >= 1 && ancho(glifo.columns) <= anchoMaximo,
                     qPrintable(glifo.character));
        }
        QCOMPARE(caracteres, glyph::mdlArchivos::caracteresEditables());

        const QString ffg = QStringLiteral(DATOS_HECHOS "/tipografias/%1.ffg").arg(nombre);
        const shared::FontFile archivo = shared::readFontFile(ffg);
        QCOMPARE(archivo.access, shared::FileAccess::Readable);
        QCOMPARE(QFileInfo(ffg).size(), qint64(fuente.glifos.size()) * shared::RecordSize);
        QCOMPARE(archivo.records.size(), fuente.glifos.size());
        for (qsizetype n = 0; n < fuente.glifos.size(); ++n) {
            QVERIFY(archivo.records.at(n).has_value());
            QCOMPARE(*archivo.records.at(n), fuente.glifos.at(n));
            QCOMPARE(shared::BuscarCaracter(ffg, fuente.glifos.at(n).character), int(n + 1));
        }

        // The vowels, plain, capital and accented, must each look different on the sign.
        QHash<QString, shared::Glyph> glifos;
        for (const shared::FontRecord &glifo : fuente.glifos)
            glifos.insert(glifo.character, glifo.columns);
        const QString vocales = QStringLiteral("aeiouAEIOUáéíóúàèìòùâêîôûäëïöünñNÑcçCÇ");
        for (qsizetype i = 0; i < vocales.size(); ++i) {
            for (qsizetype j = i + 1; j < vocales.size(); ++j)
                QVERIFY2(glifos.value(vocales.mid(i, 1)) != glifos.value(vocales.mid(j, 1)),
                         qPrintable(vocales.mid(i, 1) + QStringLiteral(" = ") + vocales.mid(j, 1)));
        }
    }

    void dibujoErroneo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("linea");
        const QString a = QStringLiteral("== a\n.#.\n#.#\n#.#\n###\n#.#\n#.#\n#.#\n");
        QTest::newRow("cabecera sin carácter") << QStringLiteral("==\n") << 1;
        QTest::newRow("dos caracteres") << QStringLiteral("; x\n\n== ab\n") << 3;
        QTest::newRow("faltan filas") << QStringLiteral("== a\n#\n#\n") << 4;
        QTest::newRow("filas desiguales") << QStringLiteral("== a\n##\n#\n#\n#\n#\n#\n#\n") << 3;
        QTest::newRow("más de diez columnas")
            << QStringLiteral("== a\n") + QStringLiteral("###########\n").repeated(7) << 2;
        QTest::newRow("otro signo") << QStringLiteral("== a\n#\n#\nx\n#\n#\n#\n#\n") << 4;
        QTest::newRow("columna vacía al borde")
            << QStringLiteral("== a\n#.\n#.\n#.\n#.\n#.\n#.\n#.\n") << 1;
        QTest::newRow("carácter repetido") << a + a << 9;
    }

    void dibujoErroneo()
    {
        QFETCH(QString, texto);
        QFETCH(int, linea);
        const datos::FuenteTexto fuente = datos::leerFuenteTexto(texto);
        QVERIFY(!fuente.error.isEmpty());
        QCOMPARE(fuente.linea, linea);
    }

    // The sample message opens, fits the sign, uses both fonts, effects, spaces and more than
    // one separation, every character has a glyph, and its counts are the fonts' own.
    void mensajeEjemplo()
    {
        using namespace message::mdlArchivos;
        const QString carpeta = QStringLiteral(DATOS_HECHOS "/tipografias");
        const Lectura lectura =
            leerArchivoMensaje(QStringLiteral(DATOS_HECHOS "/mensajes/ejemplo.fmg"));
        QCOMPARE(lectura.estado, Lectura::Leido);
        const message::Mensaje &mensaje = lectura.mensaje;
        QVERIFY(message::CapacidadOcupada(mensaje.paragraphs, mensaje.joined) <=
                message::SignCapacity);

        QSet<QString> fuentes, efectos, separaciones;
        bool espacios = false;
        for (const message::ParagraphRecord &p : mensaje.paragraphs) {
            const QString ruta = rutaFuente(carpeta, p.fontFile);
            fuentes << p.fontFile;
            separaciones << QString::number(p.separation);
            QCOMPARE(p.columnCount,
                     ContarColumnas(p.text, ruta, p.separation, mensaje.spaceColumns));
            const MedidaFuente medida(ruta);
            for (qsizetype i = 0; i < p.text.size(); ++i) {
                if (sign::esCodigoEfecto(p.text, i)) {
                    efectos << p.text.mid(i + 1, 1);
                    i += 2;
                } else if (p.text.at(i) == QLatin1Char(' ')) {
                    espacios = true;
                } else {
                    QVERIFY2(medida.glifo(p.text.mid(i, 1)),
                             qPrintable(p.fontFile + QStringLiteral(": ") + p.text.mid(i, 1)));
                }
            }
        }
        QCOMPARE(fuentes,
                 (QSet<QString>{QStringLiteral("estandar.ffg"), QStringLiteral("ancha.ffg")}));
        QVERIFY(efectos.size() >= 4);
        QVERIFY(espacios);
        QVERIFY(separaciones.size() >= 2);
    }

    // The help pages are whole: every picture and page they point at is there.
    void ayuda_data()
    {
        QTest::addColumn<QString>("pagina");
        QTest::newRow("editor") << QStringLiteral("editor.html");
        QTest::newRow("pasacor") << QStringLiteral("pasacor.html");
    }

    void ayuda()
    {
        QFETCH(QString, pagina);
        const QDir carpeta(QStringLiteral(DATOS_HECHOS "/ayuda"));
        const QString html = leerTexto(carpeta.filePath(pagina));
        QVERIFY(html.contains(QLatin1String("charset=\"utf-8\""), Qt::CaseInsensitive));
        QVERIFY(html.contains(QLatin1String("lang=\"es\"")));
        static const QRegularExpression enlace(QStringLiteral("(?:src|href)=\"([^\"#]+)"));
        int vistos = 0;
        for (const auto &m : enlace.globalMatch(html)) {
            const QString destino = m.captured(1);
            QVERIFY2(!destino.contains(QLatin1String("://")), qPrintable(destino));
            QVERIFY2(QFileInfo::exists(carpeta.filePath(destino)), qPrintable(destino));
            ++vistos;
        }
        QVERIFY(vistos > 0);
        QVERIFY(!QFileInfo::exists(carpeta.filePath(QStringLiteral("Archivos/marca.txt"))));
        QVERIFY(!QFileInfo::exists(carpeta.filePath(QStringLiteral("Archivos/logo.jpg"))));
    }

    // The shipped files go into the working folder without replacing the user's own, and the
    // program starts there.
    void carpetaDeTrabajo()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir raiz(dir.path());
        QVERIFY(raiz.mkpath(QStringLiteral("programas")));
        QVERIFY(raiz.mkpath(QStringLiteral("Cartel/tipografias")));
        const QString propia = raiz.filePath(QStringLiteral("Cartel/tipografias/estandar.ffg"));
        QVERIFY(writeBytes(propia, "mia"));
        const QString programa = raiz.filePath(QStringLiteral("programas/Glifora"));
        QVERIFY(writeBytes(programa, "#!/bin/sh\npwd > iniciado\n"));
        QVERIFY(QFile::setPermissions(programa, QFile::permissions(programa) | QFile::ExeOwner));
        QProcess iniciar;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("CARTEL_DIR"), raiz.filePath(QStringLiteral("Cartel")));
        iniciar.setProcessEnvironment(entorno);
        iniciar.start(QStringLiteral(INICIAR),
                      {QStringLiteral("Glifora"), raiz.filePath(QStringLiteral("programas")),
                       QStringLiteral(DATOS_HECHOS)});
        QVERIFY(iniciar.waitForFinished(10000));
        QCOMPARE(iniciar.exitCode(), 0);

        const QDir trabajo(raiz.filePath(QStringLiteral("Cartel")));
        QCOMPARE(leerTexto(trabajo.filePath(QStringLiteral("iniciado"))).trimmed(), trabajo.path());
        QCOMPARE(readBytes(propia), QByteArray("mia"));
        for (const char *copiado : {"tipografias/ancha.ffg", "mensajes/ejemplo.fmg",
                                    "ayuda/editor.html", "ayuda/pasacor.html"})
            QVERIFY2(trabajo.exists(QLatin1String(copiado)), copiado);
        QVERIFY(trabajo.exists(QStringLiteral("ayuda/Archivos")));
    }
};

QTEST_GUILESS_MAIN(TestDatos)
#include "test_datos.moc"
