#include "datos/FuenteTexto.h"
#include "glyph/core/mdlArchivos.h"
#include "message/core/mdlArchivos.h"
#include "shared/core/Fuente.h"
#include "sign/core/Efectos.h"
#include "tests/support/LimiteDeArchivo.h"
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

int ancho(const shared::Glifo &columnas)
{
    return message::mdlArchivos::anchoGlifo(columnas);
}

/// Writes a shell script that stands in for one of the programs.
bool escribirPrograma(const QString &ruta, const QByteArray &guion)
{
    return writeBytes(ruta, "#!/bin/sh\n" + guion) &&
           QFile::setPermissions(ruta, QFile::permissions(ruta) | QFile::ExeOwner);
}

/// Runs the start script for `programa`, found in `programas`, with `trabajo` as the working
/// folder; empty when it ended well, otherwise what it wrote.
QString iniciar(const QString &programa, const QString &programas, const QString &trabajo)
{
    QProcess proceso;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("CARTEL_DIR"), trabajo);
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proceso.setProcessEnvironment(entorno);
    proceso.setProcessChannelMode(QProcess::MergedChannels);
    proceso.start(QStringLiteral(INICIAR), {programa, programas, QStringLiteral(DATOS_HECHOS)});
    if (!proceso.waitForFinished(10000))
        return QStringLiteral("iniciar no terminó");
    if (proceso.exitStatus() != QProcess::NormalExit || proceso.exitCode() != 0)
        return QString::fromLocal8Bit(proceso.readAll());
    return {};
}

/// The id of a process that has ended.
qint64 procesoTerminado()
{
    QProcess proceso;
    proceso.start(QStringLiteral("true"), QStringList());
    if (!proceso.waitForStarted())
        return 0;
    const qint64 pid = proceso.processId();
    proceso.waitForFinished();
    return pid;
}

/// A process named as the virtual sign, running while this lives: what a live sign's mark
/// names. The script waits a second at a time, so nothing of it outlives the test for long.
class CartelEnMarcha
{
public:
    explicit CartelEnMarcha(const QString &carpeta)
    {
        const QString programa = carpeta + QStringLiteral("/CartelVirtual");
        if (QDir().mkpath(carpeta) && escribirPrograma(programa, "while :; do sleep 1; done\n")) {
            m_proceso.start(programa, QStringList());
            m_proceso.waitForStarted();
        }
    }
    qint64 pid() const { return m_proceso.processId(); }

private:
    QProcess m_proceso;
};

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
        const shared::Fuente archivo = shared::leerFuente(ffg);
        QCOMPARE(archivo.fallo, shared::FalloLectura::Ninguno);
        QCOMPARE(QFileInfo(ffg).size(), qint64(fuente.glifos.size()) * shared::BytesRegistro);
        QCOMPARE(archivo.registros.size(), fuente.glifos.size());
        for (qsizetype n = 0; n < fuente.glifos.size(); ++n) {
            QVERIFY(archivo.registros.at(n).has_value());
            QCOMPARE(*archivo.registros.at(n), fuente.glifos.at(n));
            QCOMPARE(shared::BuscarCaracter(ffg, fuente.glifos.at(n).character), int(n + 1));
        }

        // The vowels, plain, capital and accented, must each look different on the sign.
        QHash<QString, shared::Glifo> glifos;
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
        QTest::addColumn<QString>("error");
        const QString a = QStringLiteral("== a\n.#.\n#.#\n#.#\n###\n#.#\n#.#\n#.#\n");
        const QString cabecera = QStringLiteral("se esperaba \"== X\" con un solo carácter");
        const auto ancho = [](int n) {
            return QStringLiteral("fila de ancho %1 (el carácter a tiene de 1 a 10 columnas, todas "
                                  "sus filas iguales)")
                .arg(n);
        };
        const QString signo = QStringLiteral("solo se admiten \"#\" y \".\"");
        QTest::newRow("cabecera sin carácter") << QStringLiteral("==\n") << 1 << cabecera;
        QTest::newRow("dos caracteres") << QStringLiteral("; x\n\n== ab\n") << 3 << cabecera;
        QTest::newRow("faltan filas") << QStringLiteral("== a\n#\n#\n") << 4 << ancho(0);
        QTest::newRow("faltan filas al final")
            << QStringLiteral("== a\n#\n#") << 3 << QStringLiteral("faltan filas del carácter a");
        QTest::newRow("filas desiguales")
            << QStringLiteral("== a\n##\n#\n#\n#\n#\n#\n#\n") << 3 << ancho(1);
        QTest::newRow("más de diez columnas")
            << QStringLiteral("== a\n") + QStringLiteral("###########\n").repeated(7) << 2
            << ancho(11);
        QTest::newRow("otro signo") << QStringLiteral("== a\n#\n#\nx\n#\n#\n#\n#\n") << 4 << signo;
        QTest::newRow("columna vacía al borde")
            << QStringLiteral("== a\n#.\n#.\n#.\n#.\n#.\n#.\n#.\n") << 1
            << QStringLiteral("el carácter a tiene una columna vacía en un borde");
        QTest::newRow("carácter repetido") << a + a << 9 << QStringLiteral("el carácter a ya está");
        // The seven lines under a header are its rows, whatever they hold; an eighth row wants
        // a header of its own.
        QTest::newRow("línea vacía entre las filas")
            << QStringLiteral("== a\n#\n\n#\n#\n#\n#\n#\n") << 3 << ancho(0);
        QTest::newRow("comentario entre las filas")
            << QStringLiteral("== a\n#\n;\n#\n#\n#\n#\n#\n") << 3 << signo;
        QTest::newRow("una octava fila")
            << QStringLiteral("; x\r\n== a\r\n") + QStringLiteral("#\r\n").repeated(7) +
                   QStringLiteral("\r\n; y\r\n#\r\n")
            << 12 << cabecera;
    }

    void dibujoErroneo()
    {
        QFETCH(QString, texto);
        QFETCH(int, linea);
        QFETCH(QString, error);
        const datos::FuenteTexto fuente = datos::leerFuenteTexto(texto);
        QCOMPARE(fuente.error, error);
        QCOMPARE(fuente.linea, linea);
    }

    // A font the disk does not take whole (a file-size limit, in a child) is reported, naming
    // the file and why, and the old one stays.
    void fuenteQueNoCabe()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("f.ffg"));
        const QByteArray vieja(3000, 'v');
        QVERIFY(writeBytes(ruta, vieja));
        QList<shared::FontRecord> glifos;
        for (int i = 0; i < 60; ++i)
            glifos << shared::FontRecord{QString(QChar(u'!' + i)), {1, 2, 3}};
        const int code = limite::enHijo(
            [&] {
                const QString error = datos::escribirFuente(ruta, glifos);
                return error == QStringLiteral("no se puede escribir %1: el disco está lleno o se "
                                               "superó el tamaño permitido")
                                    .arg(ruta)
                           ? 0
                           : 1;
            },
            1000);
        QCOMPARE(code, 0);
        QCOMPARE(readBytes(ruta), vieja);
        QCOMPARE(limite::nombres(dir.path()), QStringList{"f.ffg"});
        QVERIFY(datos::escribirFuente(ruta, glifos).isEmpty());
        QCOMPARE(readBytes(ruta).size(), 60 * shared::BytesRegistro);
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

    // The help pages are whole: every picture and page they point at is there, and every place
    // in a page that a link names.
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

        // A link to "#lugar" or "pagina.html#lugar" lands on the one element with that id.
        const auto lugares = [&carpeta](const QString &archivo) {
            static const QRegularExpression id(QStringLiteral("\\sid=\"([^\"]+)\""));
            QStringList ids;
            for (const auto &m : id.globalMatch(leerTexto(carpeta.filePath(archivo))))
                ids << m.captured(1);
            return ids;
        };
        const QStringList propios = lugares(pagina);
        for (const QString &lugar : propios)
            QVERIFY2(propios.count(lugar) == 1,
                     qPrintable(QStringLiteral("id repetido: ") + lugar));
        static const QRegularExpression ancla(QStringLiteral("href=\"([^\"#]*)#([^\"]*)\""));
        int anclas = 0;
        for (const auto &m : ancla.globalMatch(html)) {
            const QString destino = m.captured(1).isEmpty() ? pagina : m.captured(1);
            QVERIFY2(lugares(destino).contains(m.captured(2)),
                     qPrintable(destino + QLatin1Char('#') + m.captured(2)));
            ++anclas;
        }
        QVERIFY(anclas > 0);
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
        QVERIFY(escribirPrograma(raiz.filePath(QStringLiteral("programas/Glifora")),
                                 "pwd > iniciado\n"));
        const QString error =
            iniciar(QStringLiteral("Glifora"), raiz.filePath(QStringLiteral("programas")),
                    raiz.filePath(QStringLiteral("Cartel")));
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const QDir trabajo(raiz.filePath(QStringLiteral("Cartel")));
        QCOMPARE(leerTexto(trabajo.filePath(QStringLiteral("iniciado"))).trimmed(), trabajo.path());
        QCOMPARE(readBytes(propia), QByteArray("mia"));
        for (const char *copiado : {"tipografias/ancha.ffg", "mensajes/ejemplo.fmg",
                                    "ayuda/editor.html", "ayuda/pasacor.html"})
            QVERIFY2(trabajo.exists(QLatin1String(copiado)), copiado);
        QVERIFY(trabajo.exists(QStringLiteral("ayuda/Archivos")));
    }

    // Before Pasacor starts, the links a killed virtual sign left in puertos go; the user's own
    // links stay, even when what they point at is not there now. COM1 is the user's; COM2 is
    // the sign's, with its mark, or the user's own made again on the number a sign had.
    // Every way Pasacor is started on a machine with no serial port starts the virtual sign
    // beside it, in the working folder, and tells Pasacor how to start it again: ./run (the
    // script itself), bin/pasacor of the package, the desktop's entry and a message opened from
    // the file manager (the entry with a file). Only Pasacor started by hand meets no sign.
    void manerasDeIniciar_data()
    {
        QTest::addColumn<QString>("manera");
        QTest::addColumn<bool>("conArchivo");
        // Another Pasacor's virtual sign already answers in the working folder.
        QTest::addColumn<bool>("otroCartel");
        QTest::newRow("./run") << "iniciar" << false << false;
        QTest::newRow("bin/pasacor") << "lanzador" << false << false;
        QTest::newRow("menú del escritorio") << "escritorio" << false << false;
        QTest::newRow("mensaje abierto desde el gestor de archivos")
            << "escritorio" << true << false;
        QTest::newRow("junto al cartel de otro Pasacor") << "iniciar" << false << true;
    }
    void manerasDeIniciar()
    {
        QFETCH(QString, manera);
        QFETCH(bool, conArchivo);
        QFETCH(bool, otroCartel);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir raiz(dir.path());
        // The package as installed: bin/pasacor, and the programs where it looks for them
        // (without the command line, which would find the machine's own ports).
        const QString lanzador = leerTexto(QStringLiteral(LANZADOR_PASACOR));
        const QRegularExpressionMatch carpeta =
            QRegularExpression(QStringLiteral("\\$raiz/([^\"]+)/iniciar")).match(lanzador);
        QVERIFY2(carpeta.hasMatch(), qPrintable(lanzador));
        const QString programas = raiz.filePath(QStringLiteral("sistema/") + carpeta.captured(1));
        QVERIFY(raiz.mkpath(programas) && raiz.mkpath(QStringLiteral("sistema/bin")));
        const QString bin = raiz.filePath(QStringLiteral("sistema/bin"));
        QVERIFY(QFile::copy(QStringLiteral(LANZADOR_PASACOR), bin + QStringLiteral("/pasacor")));
        QVERIFY(QFile::copy(QStringLiteral(INICIAR), programas + QStringLiteral("/iniciar")));
        for (const QString &programa :
             {bin + QStringLiteral("/pasacor"), programas + QStringLiteral("/iniciar")})
            QVERIFY(
                QFile::setPermissions(programa, QFile::permissions(programa) | QFile::ExeOwner));
        QVERIFY(escribirPrograma(programas + QStringLiteral("/Pasacor"),
                                 "pwd > iniciado\n"
                                 "printf '%s\\n' \"$@\" > argumentos\n"
                                 "printf '%s\\n' \"$CARTEL_VIRTUAL\" > orden\n"
                                 "[ -f con-cartel ] && echo si > vio-el-cartel\n"
                                 "exit 0\n"));
        QVERIFY(escribirPrograma(programas + QStringLiteral("/CartelVirtual"),
                                 "while [ $# -gt 0 ]; do\n"
                                 "  [ \"$1\" = --carpeta ] && touch \"$2/con-cartel\"\n"
                                 "  shift\n"
                                 "done\n"
                                 "echo 'Cartel virtual listo en COM1 (/dev/pts/999990)'\n"
                                 "exec sleep 30\n"));
        const QString trabajo = raiz.filePath(QStringLiteral("Cartel"));
        const CartelEnMarcha cartel(raiz.filePath(QStringLiteral("otro")));
        if (otroCartel) {
            // Its mark names a running virtual sign, and the command line finds its port.
            QVERIFY(escribirPrograma(programas + QStringLiteral("/cartel"), "exit 0\n"));
            QVERIFY(QDir().mkpath(trabajo + QStringLiteral("/puertos")));
            QVERIFY(cartel.pid() > 0);
            QVERIFY(writeBytes(trabajo + QStringLiteral("/puertos/.COM1.cartel-virtual"),
                               QByteArray::number(cartel.pid()) + "\n/dev/pts/999991\n"));
        }
        const QString mensaje = raiz.filePath(QStringLiteral("de-otro-lado.fmg"));
        QVERIFY(writeBytes(mensaje, "x"));

        QProcess proceso;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("CARTEL_DIR"), trabajo);
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        entorno.insert(QStringLiteral("PATH"),
                       bin + QLatin1Char(':') + entorno.value(QStringLiteral("PATH")));
        entorno.remove(QStringLiteral("CARTEL_VIRTUAL"));
        proceso.setProcessEnvironment(entorno);
        proceso.setProcessChannelMode(QProcess::MergedChannels);
        proceso.setWorkingDirectory(raiz.path());
        const QStringList archivo = conArchivo ? QStringList{mensaje} : QStringList{};
        if (manera == QStringLiteral("iniciar")) {
            proceso.start(
                programas + QStringLiteral("/iniciar"),
                QStringList{QStringLiteral("Pasacor"), programas, QStringLiteral(DATOS_HECHOS)} +
                    archivo);
        } else if (manera == QStringLiteral("lanzador")) {
            proceso.start(bin + QStringLiteral("/pasacor"), archivo);
        } else {
            // As the desktop runs its entry: the Exec line, the file in place of %f, found on
            // the PATH.
            const QRegularExpressionMatch exec =
                QRegularExpression(QStringLiteral("^Exec=(.*)$"),
                                   QRegularExpression::MultilineOption)
                    .match(leerTexto(QStringLiteral(ESCRITORIO_PASACOR)));
            QVERIFY(exec.hasMatch());
            QStringList palabras;
            for (const QString &palabra :
                 exec.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (palabra == QStringLiteral("%f"))
                    palabras << archivo;
                else
                    palabras << palabra;
            }
            proceso.start(QStringLiteral("/bin/sh"),
                          QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$@\""),
                                      QStringLiteral("sh")} +
                              palabras);
        }
        QVERIFY(proceso.waitForFinished(10000));
        QVERIFY2(proceso.exitStatus() == QProcess::NormalExit && proceso.exitCode() == 0,
                 proceso.readAll().constData());

        const QDir carpetaTrabajo(trabajo);
        QCOMPARE(leerTexto(carpetaTrabajo.filePath(QStringLiteral("iniciado"))).trimmed(), trabajo);
        // A sign of its own only when none answers.
        QCOMPARE(carpetaTrabajo.exists(QStringLiteral("vio-el-cartel")), !otroCartel);
        QCOMPARE(leerTexto(carpetaTrabajo.filePath(QStringLiteral("argumentos"))).trimmed(),
                 conArchivo ? mensaje : QString());
        const QStringList orden = leerTexto(carpetaTrabajo.filePath(QStringLiteral("orden")))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(QFileInfo(orden.value(0)).canonicalFilePath(),
                 QFileInfo(programas + QStringLiteral("/CartelVirtual")).canonicalFilePath());
        QVERIFY(orden.contains(QStringLiteral("--carpeta")));
        QCOMPARE(orden.value(orden.indexOf(QStringLiteral("--carpeta")) + 1), trabajo);
    }

    void enlacesQueDejoElCartelVirtual_data()
    {
        QTest::addColumn<bool>("delUsuario");    // COM1, pointing at a pseudo-terminal now gone
        QTest::addColumn<QString>("marcaDe");    // what the process the mark names is now
        QTest::addColumn<bool>("rehecho");       // COM2 points elsewhere than its mark says
        QTest::addColumn<QStringList>("quedan"); // what puertos holds after; none: it is gone
        const QString marca = QStringLiteral(".COM2.cartel-virtual");
        QTest::newRow("el enlace del usuario queda")
            << true << "terminado" << false << QStringList{"COM1"};
        QTest::newRow("el del cartel terminado se va con su marca")
            << false << "terminado" << false << QStringList{};
        // Its number given again by the system to a program that is no sign.
        QTest::newRow("el del cartel cuyo número tiene otro programa se va con su marca")
            << false << "otro programa" << false << QStringList{};
        QTest::newRow("el del cartel en marcha queda")
            << true << "cartel en marcha" << false << QStringList{marca, "COM1", "COM2"};
        QTest::newRow("el número rehecho por el usuario queda, sin la marca")
            << false << "terminado" << true << QStringList{"COM2"};
    }

    void enlacesQueDejoElCartelVirtual()
    {
        QFETCH(bool, delUsuario);
        QFETCH(QString, marcaDe);
        QFETCH(bool, rehecho);
        QFETCH(QStringList, quedan);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir raiz(dir.path());
        const QString programas = raiz.filePath(QStringLiteral("programas"));
        QVERIFY(raiz.mkpath(QStringLiteral("programas")));
        QVERIFY(raiz.mkpath(QStringLiteral("Cartel/puertos")));
        QVERIFY(escribirPrograma(programas + QStringLiteral("/Pasacor"), "exit 0\n"));
        QVERIFY(escribirPrograma(programas + QStringLiteral("/CartelVirtual"),
                                 "echo 'Cartel virtual listo en COM3 (/dev/pts/999990)'\n"
                                 "exec sleep 30\n"));

        const QDir puertos(raiz.filePath(QStringLiteral("Cartel/puertos")));
        const QString idos[] = {QStringLiteral("/dev/pts/999998"),
                                QStringLiteral("/dev/pts/999999")};
        for (const QString &ido : idos)
            QVERIFY(!QFileInfo::exists(ido));
        if (delUsuario)
            QVERIFY(QFile::link(idos[0], puertos.filePath(QStringLiteral("COM1"))));
        QVERIFY(QFile::link(rehecho ? idos[0] : idos[1], puertos.filePath(QStringLiteral("COM2"))));
        const CartelEnMarcha cartel(raiz.filePath(QStringLiteral("otro")));
        const qint64 pid = marcaDe == QStringLiteral("cartel en marcha") ? cartel.pid()
                           : marcaDe == QStringLiteral("otro programa")
                               ? QCoreApplication::applicationPid()
                               : procesoTerminado();
        QVERIFY(pid > 0);
        QVERIFY(writeBytes(puertos.filePath(QStringLiteral(".COM2.cartel-virtual")),
                           QByteArray::number(pid) + '\n' + idos[1].toLatin1() + '\n'));

        const QString error =
            iniciar(QStringLiteral("Pasacor"), programas, raiz.filePath(QStringLiteral("Cartel")));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(puertos.exists(), !quedan.isEmpty());
        QCOMPARE(
            puertos.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                              QDir::Name),
            quedan);
        if (delUsuario)
            QCOMPARE(QFileInfo(puertos.filePath(QStringLiteral("COM1"))).symLinkTarget(), idos[0]);
    }
};

QTEST_GUILESS_MAIN(TestDatos)
#include "test_datos.moc"
