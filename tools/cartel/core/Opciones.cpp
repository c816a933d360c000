/*
 * Turns the command line into an Analisis: filled Opciones, a request for help, or one error
 * message in Spanish, and holds the help text. analizarOpciones registers every option on one
 * QCommandLineParser, then checks them one after another and returns at the first problem, so only
 * one error is ever reported. Numbers go through shared::entero with inclusive ranges, files to be
 * written are checked for an existing folder, and --cargar reads its memory at once, so a bad file
 * stops the program here. Options not given leave their Opciones fields as they start. textoAyuda
 * is fixed text, not built from the checks.
 */
#include "tools/cartel/core/Opciones.h"

#include "shared/core/Numeros.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <limits>
#include <optional>

namespace cartel
{

namespace
{

// Inclusive bounds of --ancho, in display columns: 8 and 256 are accepted, 7 and 257 refused.
constexpr int AnchoMinimo = 8;
constexpr int AnchoMaximo = 256;
constexpr int EsperaMaxima = 60000; ///< ms: the longest --demora and --vuelve-tras

} // namespace

// The order of the checks decides which error is shown when several are wrong: an unknown option
// comes before anything else, and --vuelve-tras abc without --caida-en reports the bad number
// rather than the missing --caida-en.
Analisis analizarOpciones(const QStringList &argumentos)
{
    // -h and --help are one option, so a single isSet test covers both.
    const QCommandLineOption ayuda(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    // Options built with a value name take a value, read with parser.value; the four built with
    // names only (help, velocidad, rechazar-inicio and sin-ventana) are flags read with isSet.
    const QCommandLineOption carpeta(QStringLiteral("carpeta"), {}, QStringLiteral("carpeta"));
    const QCommandLineOption puerto(QStringLiteral("puerto"), {}, QStringLiteral("n"));
    const QCommandLineOption velocidad(QStringLiteral("velocidad"));
    const QCommandLineOption memoria(QStringLiteral("memoria"), {}, QStringLiteral("archivo"));
    const QCommandLineOption formato(QStringLiteral("formato"), {}, QStringLiteral("formato"));
    const QCommandLineOption modelo(QStringLiteral("modelo"), {}, QStringLiteral("n"));
    const QCommandLineOption rechazar(QStringLiteral("rechazar-inicio"));
    const QCommandLineOption mudo(QStringLiteral("mudo-desde"), {}, QStringLiteral("k"));
    const QCommandLineOption callar(QStringLiteral("sin-respuesta"), {}, QStringLiteral("k"));
    const QCommandLineOption eco(QStringLiteral("eco-erroneo"), {}, QStringLiteral("k"));
    const QCommandLineOption cortar(QStringLiteral("cortar-en"), {}, QStringLiteral("k"));
    const QCommandLineOption demora(QStringLiteral("demora"), {}, QStringLiteral("ms"));
    const QCommandLineOption ruido(QStringLiteral("ruido"), {}, QStringLiteral("n"));
    const QCommandLineOption semilla(QStringLiteral("semilla"), {}, QStringLiteral("s"));
    const QCommandLineOption caida(QStringLiteral("caida-en"), {}, QStringLiteral("k"));
    const QCommandLineOption vuelve(QStringLiteral("vuelve-tras"), {}, QStringLiteral("ms"));
    const QCommandLineOption sinVentana(QStringLiteral("sin-ventana"));
    const QCommandLineOption ancho(QStringLiteral("ancho"), {}, QStringLiteral("n"));
    const QCommandLineOption imagen(QStringLiteral("imagen"), {}, QStringLiteral("archivo"));
    const QCommandLineOption cargar(QStringLiteral("cargar"), {}, QStringLiteral("archivo"));
    const QCommandLineOption tiempos(QStringLiteral("tiempos"), {}, QStringLiteral("archivo"));

    QCommandLineParser parser;
    // Every option must be in this list: a name on the command line that is not here makes parse
    // fail as unknown.
    parser.addOptions({ayuda,  carpeta,    puerto, velocidad, memoria, formato, modelo,  rechazar,
                       mudo,   callar,     eco,    cortar,    demora,  ruido,   semilla, caida,
                       vuelve, sinVentana, ancho,  imagen,    cargar,  tiempos});

    Analisis analisis;
    // Marks the result as Error, keeps the message and returns a copy of analisis, so each check
    // can end with return error(...); fields already filled come back too, beside the Error
    // result.
    const auto error = [&analisis](const QString &mensaje) {
        analisis.resultado = Analisis::Error;
        analisis.error = mensaje;
        return analisis;
    };

    if (!parser.parse(argumentos)) {
        const QStringList desconocidas = parser.unknownOptionNames();
        if (!desconocidas.isEmpty()) {
            // Only the first unknown name is reported. The parser gives names without dashes, so
            // one letter gets one dash and longer names two: "x" becomes -x and "foo" becomes
            // --foo.
            const QString nombre = desconocidas.first();
            return error(
                QStringLiteral("opción desconocida: %1%2")
                    .arg(nombre.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), nombre));
        }
        // The parser takes the next argument as a value whatever it is, so only a value
        // option at the very end can lack one.
        return error(QStringLiteral("falta el valor de %1").arg(argumentos.last()));
    }
    // Help wins over every later check: -h with a missing folder or a stray argument still gives
    // Ayuda, as long as parsing itself succeeded.
    if (parser.isSet(ayuda)) {
        analisis.resultado = Analisis::Ayuda;
        return analisis;
    }
    // No positional arguments are taken; only the first extra one is named.
    if (!parser.positionalArguments().isEmpty())
        return error(QStringLiteral("argumento de más: %1").arg(parser.positionalArguments()[0]));

    Opciones &o = analisis.opciones;
    // Without --carpeta the current directory is used. An empty value, as --carpeta= gives, a path
    // that is a file and a path that does not exist are all refused with the same message.
    o.carpeta = parser.isSet(carpeta) ? parser.value(carpeta) : QDir::currentPath();
    if (o.carpeta.isEmpty() || !QFileInfo(o.carpeta).isDir())
        return error(QStringLiteral("la carpeta «%1» no existe").arg(o.carpeta));

    // Without --puerto, o.puerto keeps its starting value. The range is inclusive: 0 and 256 are
    // refused.
    if (parser.isSet(puerto)) {
        const auto n = shared::entero(parser.value(puerto), 1, 255);
        if (!n)
            return error(QStringLiteral("--puerto debe ser un número de 1 a 255, no «%1»")
                             .arg(parser.value(puerto)));
        o.puerto = int(*n);
    }
    // One byte, 0 to 255; 0 is allowed here, unlike for --puerto.
    if (parser.isSet(modelo)) {
        const auto n = shared::entero(parser.value(modelo), 0, 255);
        if (!n)
            return error(QStringLiteral("--modelo debe ser un número de 0 a 255, no «%1»")
                             .arg(parser.value(modelo)));
        o.fallas.modelo = int(*n);
    }
    // The five options that name a received byte share one check and one message. Each pair points
    // into o.fallas, so writing through destino fills the option directly, and the message takes
    // the option's first name: a bad --caida-en gives "--caida-en debe ser un número de byte desde
    // 1". They are checked in this table's order, not in the order typed.
    const std::pair<const QCommandLineOption *, qint64 *> numerosDeByte[] = {
        {&mudo, &o.fallas.mudoDesde}, {&callar, &o.fallas.sinRespuesta},
        {&eco, &o.fallas.ecoErroneo}, {&cortar, &o.fallas.cortarEn},
        {&caida, &o.fallas.caidaEn},
    };
    for (const auto &[opcion, destino] : numerosDeByte) {
        if (!parser.isSet(*opcion))
            continue;
        // 0 is refused because bytes are counted from 1; the upper bound is the largest qint64, so
        // any count that fits is taken.
        const auto k = shared::entero(parser.value(*opcion), 1, std::numeric_limits<qint64>::max());
        if (!k)
            return error(QStringLiteral("--%1 debe ser un número de byte desde 1, no «%2»")
                             .arg(opcion->names().first(), parser.value(*opcion)));
        *destino = *k;
    }
    // Both waits are milliseconds, 0 to EsperaMaxima inclusive; the bound fits in int, so the cast
    // below keeps the value.
    const std::pair<const QCommandLineOption *, int *> esperas[] = {
        {&demora, &o.demora},
        {&vuelve, &o.vuelveTras},
    };
    for (const auto &[opcion, destino] : esperas) {
        if (!parser.isSet(*opcion))
            continue;
        const auto ms = shared::entero(parser.value(*opcion), 0, EsperaMaxima);
        if (!ms)
            return error(
                QStringLiteral("--%1 debe ser un número de milisegundos de 0 a %2, no «%3»")
                    .arg(opcion->names().first())
                    .arg(EsperaMaxima)
                    .arg(parser.value(*opcion)));
        *destino = int(*ms);
    }
    // Checked after the values, so a malformed --vuelve-tras is reported first; --caida-en without
    // --vuelve-tras is fine and leaves o.vuelveTras at its starting value.
    if (parser.isSet(vuelve) && !parser.isSet(caida))
        return error(QStringLiteral("--vuelve-tras solo sirve con --caida-en"));
    // --ruido N stands for about one answer in N; 0 and negatives are refused.
    if (parser.isSet(ruido)) {
        const auto n = shared::entero(parser.value(ruido), 1, std::numeric_limits<qint64>::max());
        if (!n)
            return error(QStringLiteral("--ruido debe ser un número desde 1 (una respuesta de "
                                        "cada N), no «%1»")
                             .arg(parser.value(ruido)));
        o.fallas.ruido = *n;
    }
    if (parser.isSet(semilla)) {
        // The dependency is checked before the value, so --semilla abc without --ruido reports the
        // missing --ruido. The value is never negative, so the cast to quint64 keeps it unchanged.
        if (!parser.isSet(ruido))
            return error(QStringLiteral("--semilla solo sirve con --ruido"));
        const auto s = shared::entero(parser.value(semilla), 0, std::numeric_limits<qint64>::max());
        if (!s)
            return error(QStringLiteral("--semilla debe ser un número desde 0, no «%1»")
                             .arg(parser.value(semilla)));
        o.fallas.semilla = quint64(*s);
    }
    // Flags are always written, so an absent flag sets false.
    o.velocidad = parser.isSet(velocidad);
    o.fallas.rechazarInicio = parser.isSet(rechazar);

    o.sinVentana = parser.isSet(sinVentana);
    // --ancho is checked even with --sin-ventana, so a bad width is an error there too.
    if (parser.isSet(ancho)) {
        const auto n = shared::entero(parser.value(ancho), AnchoMinimo, AnchoMaximo);
        if (!n)
            return error(QStringLiteral("--ancho debe ser un número de %1 a %2, no «%3»")
                             .arg(AnchoMinimo)
                             .arg(AnchoMaximo)
                             .arg(parser.value(ancho)));
        o.ancho = int(*n);
    }

    // A file the sign writes: its folder must exist and the name must not be a folder.
    const auto salida = [&](const QCommandLineOption &opcion, const QString &que,
                            QString &destino) -> std::optional<QString> {
        // destino is filled before any check, so on failure the field already holds the refused
        // name. Relative names resolve against the process's current directory, not --carpeta; the
        // file itself need not exist, only its folder.
        destino = parser.value(opcion);
        if (destino.isEmpty())
            return QStringLiteral("--%1 necesita el nombre de un archivo")
                .arg(opcion.names().first());
        const QFileInfo archivo(destino);
        if (!archivo.absoluteDir().exists())
            return QStringLiteral("la carpeta de %1 «%2» no existe")
                .arg(que, archivo.absolutePath());
        // An existing folder under that name is refused; an existing file is accepted.
        if (archivo.isDir())
            return QStringLiteral("%1 «%2» es una carpeta").arg(que, destino);
        return std::nullopt;
    };
    // The three output files are checked in this order: memoria, imagen, tiempos.
    if (parser.isSet(memoria))
        if (const auto mal = salida(memoria, QStringLiteral("la memoria"), o.memoria))
            return error(*mal);
    if (parser.isSet(imagen))
        if (const auto mal = salida(imagen, QStringLiteral("la imagen"), o.imagen))
            return error(*mal);
    if (parser.isSet(tiempos))
        if (const auto mal = salida(tiempos, QStringLiteral("los tiempos"), o.tiempos))
            return error(*mal);
    // Unlike the outputs, --cargar is read now: leerMemoriaJson fills o.cargados and
    // o.cargadosCompleta, and its reason, such as "no existe", follows the file's name after a
    // colon.
    if (parser.isSet(cargar)) {
        o.cargar = parser.value(cargar);
        QString motivo;
        if (!leerMemoriaJson(o.cargar, o.cargados, o.cargadosCompleta, &motivo))
            return error(
                QStringLiteral("no se pudo cargar la memoria «%1»: %2").arg(o.cargar, motivo));
    }
    // An explicit --formato must be exactly texto or json, so "JSON" is refused. Without it the
    // form follows the --memoria name, case-insensitively: "sal.JSON" gives Json, while "sal.txt"
    // or any o.memoria without that ending gives Texto.
    if (parser.isSet(formato)) {
        const QString valor = parser.value(formato);
        if (valor == QLatin1String("texto"))
            o.formato = Formato::Texto;
        else if (valor == QLatin1String("json"))
            o.formato = Formato::Json;
        else
            return error(QStringLiteral("--formato debe ser texto o json, no «%1»").arg(valor));
    } else {
        o.formato = o.memoria.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)
                        ? Formato::Json
                        : Formato::Texto;
    }
    // Reaching here means every check passed; resultado is returned as Analisis starts it, never
    // set to Ayuda or Error.
    return analisis;
}

// Fixed text: nothing in it is generated, so the ranges and defaults it names, such as --ancho de
// 8 a 256 or --demora de 0 a 60000, must be kept in step with the constants and checks of
// analizarOpciones by hand.
QString textoAyuda()
{
    return QStringLiteral(
        "Uso: CartelVirtual [opciones]\n"
        "\n"
        "Cartel virtual: hace de cartel LED de 7 puntos de alto en una seudoterminal,\n"
        "enlazada como CARPETA/puertos/COM<n>, para grabar mensajes sin el aparato. Cada byte\n"
        "que llega tiene una respuesta de un byte, como en la línea serie del cartel\n"
        "(9600 baudios, 8N1). Cuando está listo escribe una línea:\n"
        "  Cartel virtual listo en COM<n> (<dispositivo>)\n"
        "y la escribe de nuevo cada vez que la línea vuelve después de --caida-en.\n"
        "\n"
        "Opciones:\n"
        "  -h, --help             Muestra esta ayuda y termina.\n"
        "  --carpeta CARPETA      Carpeta de trabajo (por omisión, la actual). Crea\n"
        "                         CARPETA/puertos si falta y, al terminar, la quita si\n"
        "                         la creó y quedó vacía.\n"
        "  --puerto N             Número COM, de 1 a 255. Por omisión, el menor número sin\n"
        "                         entrada en CARPETA/puertos. Un número ocupado es un error;\n"
        "                         el enlace que dejó un cartel virtual que ya no está (su\n"
        "                         marca .COM<n>.cartel-virtual nombra un proceso terminado o\n"
        "                         que no es un cartel virtual) se reemplaza.\n"
        "  --velocidad            Emula la velocidad de la línea: cada respuesta sale\n"
        "                         20/9600 s (unos 2,083 ms) después de su byte, y nunca\n"
        "                         antes de 20/9600 s después de la respuesta anterior.\n"
        "                         Entre byte y byte el cartel duerme, así que casi no usa\n"
        "                         CPU aunque haya varios a la vez: cada respuesta sale a\n"
        "                         su momento o unos microsegundos después, nunca antes.\n"
        "  --memoria ARCHIVO      Escribe la memoria del cartel en ARCHIVO cada vez que se\n"
        "                         completa una grabación y al terminar.\n"
        "  --formato texto|json   Formato de la memoria. Por omisión, json si ARCHIVO\n"
        "                         termina en .json y texto si no.\n"
        "  --modelo N             Código de modelo que responde el cartel, de 0 a 255\n"
        "                         (por omisión, 90).\n"
        "  --rechazar-inicio      Responde 21 al byte de inicio 2 y no graba.\n"
        "  --mudo-desde K         No responde al byte K ni a ninguno posterior.\n"
        "  --sin-respuesta K      No responde al byte K (solo a ese).\n"
        "  --eco-erroneo K        Responde al byte K con la respuesta debida menos 1\n"
        "                         (módulo 256): un eco de 73 vuelve como 72.\n"
        "  --cortar-en K          Al llegar el byte K no lo responde: cierra la línea,\n"
        "                         quita el enlace, escribe la memoria y termina con 0.\n"
        "  --caida-en K           Al llegar el byte K no lo responde y la línea se cae:\n"
        "                         cierra la seudoterminal (el programa del otro lado ve la\n"
        "                         línea colgada), quita el enlace y las respuestas que\n"
        "                         faltaban no salen. El cartel sigue: una grabación a medias\n"
        "                         queda incompleta en la memoria y, pasado el tiempo de\n"
        "                         --vuelve-tras, abre otra seudoterminal, la enlaza con el\n"
        "                         mismo COM<n> y escribe otra vez la línea de listo.\n"
        "  --vuelve-tras MS       Con --caida-en, milisegundos que la línea queda caída, de\n"
        "                         0 a 60000 (por omisión, 500).\n"
        "  Los bytes K se cuentan desde 1, todos los recibidos en la sesión (también los\n"
        "  de antes de una caída).\n"
        "  --demora MS            Cada respuesta sale MS milisegundos, de 0 a 60000,\n"
        "                         después de que llegó su byte (con --velocidad, además\n"
        "                         los 20/9600 s de la línea), siempre en el orden de los\n"
        "                         bytes.\n"
        "  --ruido N              Más o menos una respuesta de cada N (N desde 1) sale\n"
        "                         cambiada por otro byte al azar, siempre distinto del\n"
        "                         debido. La memoria anota el byte que salió.\n"
        "  --semilla S            Con --ruido, la semilla del azar, un número desde 0\n"
        "                         (por omisión, 1): la misma semilla y los mismos bytes\n"
        "                         recibidos dan el mismo ruido.\n"
        "  --sin-ventana          Solo la línea, sin ventana (no necesita pantalla gráfica).\n"
        "                         Sin DISPLAY, WAYLAND_DISPLAY ni QT_QPA_PLATFORM el cartel\n"
        "                         sigue así por sí mismo y lo avisa por la salida de errores.\n"
        "  --ancho N              Columnas de la pantalla de la ventana, de 8 a 256 (por\n"
        "                         omisión, 80).\n"
        "  --imagen ARCHIVO       Escribe en ARCHIVO, en PNG, el dibujo de los datos de cada\n"
        "                         grabación que se completa: cada byte de datos es una\n"
        "                         columna de 7 puntos o, si es un efecto, una barra de su\n"
        "                         color; el mismo dibujo que Pasacor hace del mensaje.\n"
        "  --cargar ARCHIVO       Empieza con la memoria de ARCHIVO, un json escrito antes\n"
        "                         con --memoria (sus datos y si estaba completa), como si se\n"
        "                         hubiera grabado: sirve para volver a ver una grabación.\n"
        "  --tiempos ARCHIVO      Al terminar escribe en ARCHIVO, un byte recibido por línea,\n"
        "                         cuándo llegó y cuándo salió su respuesta (nanosegundos de\n"
        "                         un reloj monótono; -1 si no hubo respuesta): para medir.\n"
        "\n"
        "La ventana (titulada \"Cartel virtual — COM<n>\") pasa la memoria en una pantalla\n"
        "de 7 filas: las columnas entran por la derecha y corren a la izquierda, una cada\n"
        "40 ms, y vuelve a empezar al terminar. Cada efecto actúa cuando llega al borde\n"
        "derecho, de forma aproximada: Pausa larga detiene 2 s, Pausa corta 0,7 s y\n"
        "Detenido 1,5 s; Parpadea apaga y enciende 3 veces; Apagado apaga 1 s; Barrido izq.\n"
        "borra la pantalla columna a columna de derecha a izquierda; Sale x der. la corre a\n"
        "la derecha y Sale x abajo hacia abajo hasta vaciarla; Desaparece la borra de golpe;\n"
        "un 201 (fin de párrafo) deja salir el texto por la izquierda antes del siguiente y\n"
        "el separador 201, 209 deja además la pantalla vacía 1 s. Debajo, los párrafos\n"
        "decodificados, uno por línea en una lista que se desplaza, y el estado (puerto,\n"
        "Esperando grabación…, Grabando… con los bytes que van llegando, Grabación\n"
        "completa). La pantalla pasa la nueva memoria cuando termina cada grabación. La\n"
        "ventana se abre en la esquina inferior derecha de la pantalla, donde el sistema\n"
        "de ventanas deja elegir el lugar. Con CARTEL_TEMA=oscuro usa colores oscuros.\n"
        "Cerrar la ventana pregunta antes (las grabaciones fallan hasta que el cartel se\n"
        "vuelve a iniciar) y termina el cartel como SIGTERM.\n"
        "\n"
        "Respuestas del cartel:\n"
        "  195 (atención), en cualquier estado    196; el cartel queda atento\n"
        "  1 (modelo), estando atento             el código de modelo (90)\n"
        "  2 (inicio), estando atento             196; empieza una grabación y vacía la\n"
        "                                         memoria (21 con --rechazar-inicio)\n"
        "  otro byte, estando atento              el mismo byte\n"
        "  durante una grabación, cada byte       el mismo byte, que queda grabado\n"
        "  197 (fin), durante una grabación       196; la grabación queda completa. El\n"
        "                                         cierre 201, 210 antes del 197 no se graba\n"
        "  cualquier otro byte                    el mismo byte\n"
        "  Una sesión normal: 195→196, 1→90, 195→196, 2→196, los datos (cada uno con su\n"
        "  eco), 201→201, 210→210, 197→196.\n"
        "\n"
        "La memoria son los datos de la última grabación:\n"
        "  1 a 127    columna de puntos (bit 0 = fila 1, arriba; bit 6 = fila 7)\n"
        "  128        columna apagada\n"
        "  0          efecto desconocido\n"
        "  200 Pausa larga, 202 Barrido izq., 203 Sale x der., 204 Desaparece,\n"
        "  205 Sale x abajo, 206 Detenido, 207 Apagado, 209 Separa Msj.,\n"
        "  211 Parpadea, 212 Pausa corta, 210 Código 210\n"
        "  208        fin de un número de turnero\n"
        "  201        cierra un párrafo; el par 201, 209 es el separador de mensajes\n"
        "  otros      Desconocido N\n"
        "  Un párrafo cuyo último elemento antes del 201 es 208 es un número de turnero.\n"
        "  Lo que sigue al último 201 es un último párrafo sin cerrar.\n"
        "\n"
        "Formato json (UTF-8), un objeto con:\n"
        "  recibidos     todos los bytes recibidos en la sesión, en orden\n"
        "  respuestas    la respuesta a cada uno, -1 si no la hubo\n"
        "  grabaciones   las grabaciones empezadas (inicio respondido con 196)\n"
        "  completa      true si la última grabación terminó con 197\n"
        "  datos         los bytes de datos de la última grabación\n"
        "  parrafos      por párrafo: columnas (sus bytes 1 a 128, en orden),\n"
        "                elementos ({\"columna\": N} o {\"efecto\": N, \"nombre\": \"...\"})\n"
        "                y numero (true en un número de turnero)\n"
        "\n"
        "Formato texto: un encabezado (grabaciones, si la última quedó completa, bytes\n"
        "recibidos y bytes de datos) y, por cada párrafo, la línea\n"
        "\"Párrafo N (M columnas)\", el dibujo de sus 7 filas (fila 1 arriba; # punto\n"
        "encendido, . apagado, | donde va un efecto) y \"Efectos:\" con sus nombres en orden.\n"
        "\n"
        "SIGTERM, SIGINT y SIGHUP escriben la memoria, quitan el enlace (y la carpeta\n"
        "puertos si la creó el cartel y quedó vacía) y terminan con 0.\n"
        "Códigos de salida: 0 bien; 1 falla de la línea o de la memoria; 2 opción inválida\n"
        "o puerto ocupado (también cuando, tras --caida-en, otro tomó el número COM<n>).\n");
}

} // namespace cartel
