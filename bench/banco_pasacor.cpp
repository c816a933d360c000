// Times the message composer on long texts, on its real window drawn offscreen: opening a
// message of 50 paragraphs of 2000 characters, one keystroke typed into the middle of a
// paragraph of 2000 and of 10 000 characters (with its font chosen, so the dot preview
// follows every key), and one caret move in the longer one. Every measure includes the work
// the window leaves queued (colouring, preview, painting). Prints the figures; judges none.
//   banco_pasacor

#include "message/forms/frmPasacor.h"
#include "shared/forms/MsgBox.h"
#include "tests/support/PseudoTerminal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

namespace
{

constexpr int kParrafos = 50;
constexpr int kLargo = 2000;
constexpr int kMuyLargo = 10000;
constexpr int kAperturas = 15;
constexpr int kTeclas = 200;
constexpr int kFlechas = 200;
// Past this much time a series stops early (it keeps at least its minimum of samples), so
// that a slow build still finishes in a reasonable time.
constexpr qint64 kTopeSerieMs = 7000;

void escribir(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "no se pudo escribir %s\n", qPrintable(path));
        std::exit(1);
    }
}

// A font of 24-byte records: length 1, the character, ten column values, one pad byte.
// Every letter and digit is drawn 5 columns wide, with a pattern of its own.
QByteArray fuente()
{
    QByteArray bytes;
    const QByteArray caracteres = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int k = 0; k < caracteres.size(); ++k) {
        QByteArray record(24, '\0');
        record[0] = 1;
        record[2] = caracteres[k];
        for (int c = 0; c < 5; ++c) {
            const int value = 1 + (k * 7 + c * 13) % 127;
            record[3 + 2 * c] = char(value & 0xff);
            record[4 + 2 * c] = char(value >> 8);
        }
        bytes += record;
    }
    return bytes;
}

// Words of ordinary letters separated by spaces, with an effect code now and then; exactly
// `length` characters.
QString texto(int length, unsigned semilla)
{
    static const char letras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned state = semilla * 2654435761u + 1;
    const auto siguiente = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    };
    QString text;
    text.reserve(length + 16);
    int desdeEfecto = 0;
    while (text.size() < length) {
        if (desdeEfecto > 300) {
            text += QStringLiteral("<%1> ").arg(siguiente() % 10);
            desdeEfecto = 0;
        }
        const int palabra = 2 + int(siguiente() % 8);
        for (int k = 0; k < palabra; ++k)
            text += QLatin1Char(letras[siguiente() % 52]);
        text += QLatin1Char(' ');
        desdeEfecto += palabra + 1;
    }
    text.truncate(length);
    if (text.endsWith(QLatin1Char(' ')))
        text[length - 1] = QLatin1Char('x');
    return text;
}

// A message file: space columns 3, not joined, then each paragraph's seven items; every
// line ends in CR LF.
QByteArray mensaje(const QList<QString> &textos)
{
    QByteArray bytes = "3\r\n0\r\n";
    int k = 0;
    for (const QString &text : textos) {
        bytes += QByteArray::number(++k) + "\r\n";
        bytes += "\"letras.ffg\"\r\n";
        bytes += '"' + text.toLatin1() + "\"\r\n";
        bytes += "\"fin_parrafo\"\r\n0\r\n#FALSE#\r\n1\r\n";
    }
    return bytes;
}

// Delivers what the window has posted and lets it process what it has pending.
void vaciarEventos()
{
    for (int k = 0; k < 2; ++k) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

double percentil(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = size_t(std::max(0.0, std::ceil(fraction * double(values.size())) - 1));
    return values[std::min(index, values.size() - 1)];
}

double mediana(const std::vector<double> &values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

QTextEdit *editorDe(message::frmPasacor &w)
{
    auto *editor = w.findChild<QTextEdit *>(QStringLiteral("txtMsjMensaje"));
    if (!editor) {
        std::fprintf(stderr, "no se encontró txtMsjMensaje\n");
        std::exit(1);
    }
    return editor;
}

// Opens a message of one paragraph and puts the caret in the middle of its text.
void abrirParrafo(message::frmPasacor &w, const QString &path)
{
    if (!w.AbrirMensaje(path)) {
        std::fprintf(stderr, "no se pudo abrir %s\n", qPrintable(path));
        std::exit(1);
    }
    vaciarEventos();
    QTextEdit *editor = editorDe(w);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(editor->document()->characterCount() / 2);
    editor->setTextCursor(cursor);
    editor->setFocus();
    vaciarEventos();
}

// Each key clicked into the editor, followed by the work it leaves queued, timed alone.
std::vector<double> teclas(QTextEdit *editor, const QList<Qt::Key> &keys, int count)
{
    std::vector<double> times;
    QElapsedTimer serie;
    serie.start();
    QElapsedTimer clock;
    for (int k = 0; k < count; ++k) {
        if (k >= 30 && serie.elapsed() > kTopeSerieMs)
            break;
        clock.start();
        QTest::keyClick(editor, keys[k % keys.size()]);
        vaciarEventos();
        times.push_back(ms(clock.nsecsElapsed()));
    }
    return times;
}

// The same keys into the window's editor and into a bare one, in turns, each timed alone
// with the work it leaves queued.
std::pair<std::vector<double>, std::vector<double>>
teclasPareadas(QTextEdit *ventana, QTextEdit *solo, const QList<Qt::Key> &keys, int count)
{
    std::vector<double> enVentana, enSolo;
    QElapsedTimer serie;
    serie.start();
    QElapsedTimer clock;
    for (int k = 0; k < count; ++k) {
        if (k >= 30 && serie.elapsed() > 2 * kTopeSerieMs)
            break;
        for (auto [editor, tiempos] : {std::pair{ventana, &enVentana}, std::pair{solo, &enSolo}}) {
            editor->setFocus();
            vaciarEventos();
            clock.start();
            QTest::keyClick(editor, keys[k % keys.size()]);
            vaciarEventos();
            tiempos->push_back(ms(clock.nsecsElapsed()));
        }
    }
    return {enVentana, enSolo};
}

QList<Qt::Key> letrasYEspacios()
{
    return {Qt::Key_H, Qt::Key_O, Qt::Key_L, Qt::Key_A, Qt::Key_Space, Qt::Key_M,
            Qt::Key_U, Qt::Key_N, Qt::Key_D, Qt::Key_O, Qt::Key_Space};
}

void informarTeclas(const char *what, const std::vector<double> &times)
{
    std::printf("%s: mediana %.2f ms, p90 %.2f ms (%zu teclas)\n", what, mediana(times),
                percentil(times, 0.9), times.size());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "no se pudo crear la carpeta de trabajo\n");
        return 1;
    }
    const QDir dir(work.path());
    for (const char *folder : {"tipografias", "mensajes", "puertos"})
        dir.mkdir(QString::fromLatin1(folder));
    PseudoTerminal terminal(dir.filePath(QStringLiteral("puertos/COM1")));
    if (!terminal.ok()) {
        std::fprintf(stderr, "no se pudo abrir un pseudoterminal\n");
        return 1;
    }
    escribir(dir.filePath(QStringLiteral("tipografias/letras.ffg")), fuente());

    QList<QString> largos;
    for (int k = 0; k < kParrafos; ++k)
        largos << texto(kLargo, unsigned(k + 1));
    const QString rutaLargo = dir.filePath(QStringLiteral("mensajes/largo.fmg"));
    const QString rutaP2000 = dir.filePath(QStringLiteral("mensajes/p2000.fmg"));
    const QString rutaP10000 = dir.filePath(QStringLiteral("mensajes/p10000.fmg"));
    escribir(rutaLargo, mensaje(largos));
    escribir(rutaP2000, mensaje({texto(kLargo, 101)}));
    escribir(rutaP10000, mensaje({texto(kMuyLargo, 102)}));

    // Every box is answered with its default button, and counted.
    int cajas = 0;
    shared::setMsgBoxResponder([&cajas](const shared::MsgBoxCall &call) {
        ++cajas;
        return call.defaultButton;
    });

    message::frmPasacor w(work.path());
    if (!w.puedeContinuar()) {
        std::fprintf(stderr, "la ventana no encontró el puerto\n");
        return 1;
    }
    w.show();
    QApplication::setActiveWindow(&w);
    vaciarEventos();

    // 1. Opening the long message.
    {
        std::vector<double> times;
        QElapsedTimer serie;
        serie.start();
        QElapsedTimer clock;
        for (int k = 0; k < kAperturas; ++k) {
            if (k >= 3 && serie.elapsed() > kTopeSerieMs)
                break;
            clock.start();
            const bool ok = w.AbrirMensaje(rutaLargo);
            vaciarEventos();
            times.push_back(ms(clock.nsecsElapsed()));
            if (!ok) {
                std::fprintf(stderr, "no se pudo abrir %s\n", qPrintable(rutaLargo));
                return 1;
            }
        }
        std::printf("abrir %dx%d: mediana %.1f ms (min %.1f) (%zu veces)\n", kParrafos, kLargo,
                    mediana(times), *std::min_element(times.begin(), times.end()), times.size());
        std::fflush(stdout);
    }

    // 2. Keystrokes in the middle of a paragraph of 2000 and of 10 000 characters, each key
    // into the window followed by the same key into a bare editor of the same size and font
    // holding the same text, with nothing of the window's own: what a keystroke costs the
    // window beyond the bare editor is the composer's work (colouring, counting, the preview).
    // Taken in pairs, a moment of a busy machine weighs on both sides alike. Every key must
    // have gone into the text.
    QTextEdit *editor = editorDe(w);
    for (const auto &[ruta, largo, semilla, what] :
         {std::tuple{rutaP2000, kLargo, 101u, "tecla en 2000"},
          std::tuple{rutaP10000, kMuyLargo, 102u, "tecla en 10000"}}) {
        abrirParrafo(w, ruta);
        QTextEdit solo;
        solo.setAcceptRichText(false);
        solo.setFont(editor->font());
        solo.resize(editor->size());
        solo.setPlainText(texto(largo, semilla));
        solo.show();
        QTextCursor cursor = solo.textCursor();
        cursor.setPosition(largo / 2);
        solo.setTextCursor(cursor);
        vaciarEventos();
        const auto [ventana, desnudo] = teclasPareadas(editor, &solo, letrasYEspacios(), kTeclas);
        if (editor->toPlainText().size() != largo + qsizetype(ventana.size()) ||
            solo.toPlainText().size() != largo + qsizetype(desnudo.size())) {
            std::fprintf(stderr, "%s: las teclas no llegaron al texto\n", what);
            return 1;
        }
        informarTeclas(what, ventana);
        informarTeclas((QByteArray(what) + ", editor solo").constData(), desnudo);
        std::vector<double> agregado;
        for (size_t k = 0; k < ventana.size(); ++k)
            agregado.push_back(ventana[k] - desnudo[k]);
        std::printf("%s, lo que agrega la ventana: mediana %.2f ms (tecla a tecla)\n", what,
                    mediana(agregado));
        std::fflush(stdout);
        editor->setFocus();
    }

    // 3. Caret moves to the right in the paragraph of 10 000 characters.
    abrirParrafo(w, rutaP10000);
    {
        const int desde = editor->textCursor().position();
        const std::vector<double> times = teclas(editor, {Qt::Key_Right}, kFlechas);
        if (editor->textCursor().position() != desde + int(times.size())) {
            std::fprintf(stderr, "flecha derecha: el cursor no se movió\n");
            return 1;
        }
        std::printf("flecha derecha en 10000: mediana %.2f ms, p90 %.2f ms (%zu movimientos)\n",
                    mediana(times), percentil(times, 0.9), times.size());
    }

    if (cajas > 0)
        std::printf("cajas de mensaje respondidas: %d\n", cajas);
    shared::setMsgBoxResponder({});
    // The message is left as opened: no question about unsaved changes on the way out.
    w.hide();
    return 0;
}
