/*
 * Holds the fixed texts of the command-line help: the list of command names, the version line, the
 * general usage with its exit statuses, and one help text per command. Every function only returns
 * a string; printing it and choosing the exit status are left to the caller. ayudaOrden() builds
 * the texts for the two recording commands from shared blocks, so a change to the port options or
 * the recording output affects both "grabar" and "turnero" at once.
 */
#include "cli/Ayuda.h"

#ifndef CARTEL_VERSION
// Fallback used when the build does not define the version. It must expand to a string literal,
// because textoVersion() joins it to "cartel " by adjacent-literal concatenation; a number or an
// expression there would not compile.
#define CARTEL_VERSION "0"
#endif

namespace cli
{

// The seven command names, in the order the help lists them. Each one has a matching branch in
// ayudaOrden(), so a new command needs both an entry here and a text there, or its help comes back
// empty.
QStringList ordenes()
{
    return {QStringLiteral("grabar"), QStringLiteral("turnero"), QStringLiteral("puertos"),
            QStringLiteral("contar"), QStringLiteral("imagen"),  QStringLiteral("importar"),
            QStringLiteral("ayuda")};
}

// Without a version from the build this yields "cartel 0".
QString textoVersion()
{
    return QStringLiteral("cartel " CARTEL_VERSION);
}

// The general help shown for the program as a whole. It documents the working-folder layout
// (mensajes, tipografias, puertos), the rule that a bare file name is looked up in those folders
// while a name with a folder is a path, and the exit statuses 0, 1, 2, 3 and 130. That text states
// the contract, so it has to be kept in step with what the commands actually return.
QString ayudaGeneral()
{
    return QStringLiteral(
        "Uso: cartel [--carpeta CARPETA] ORDEN [OPCIONES] [ARGUMENTOS]\n"
        "\n"
        "Graba mensajes y turneros en el cartel de puntos por sus puertos serie, en uno\n"
        "o en varios carteles a la vez, cuenta las columnas de un mensaje y dibuja su\n"
        "imagen o su animación, como lo hace Pasacor; crea fuentes del cartel con los\n"
        "diseños de una tipografía del escritorio, como lo hace Glifora.\n"
        "\n"
        "Órdenes:\n"
        "  grabar MENSAJE.fmg --puerto N   Graba el mensaje entero (o un párrafo, o un\n"
        "                                  texto con --texto) en el cartel del\n"
        "                                  puerto N.\n"
        "  turnero 1|2|3 --puerto N        Graba los números 00 a 99 del turnero.\n"
        "  puertos                         Lista los puertos serie y si se pueden usar.\n"
        "  contar MENSAJE.fmg              Cuenta las columnas del mensaje; termina\n"
        "                                  con 1 si no cabe en el cartel.\n"
        "  imagen MENSAJE.fmg SALIDA.png   Guarda la imagen de puntos del mensaje\n"
        "                                  (.png, .jpg) o su animación (.gif).\n"
        "  importar TIPOGRAFIA SALIDA.ffg  Crea una fuente con los diseños de una\n"
        "                                  tipografía (BDF, PCF, TrueType, OpenType).\n"
        "  ayuda [ORDEN]                   Muestra esta ayuda o la de una orden.\n"
        "\n"
        "Opciones generales:\n"
        "  --carpeta CARPETA  Carpeta de trabajo (por omisión, la actual): los\n"
        "                     mensajes están en CARPETA/mensajes, las fuentes en\n"
        "                     CARPETA/tipografias y los puertos en CARPETA/puertos.\n"
        "  -h, --help         Muestra la ayuda y termina.\n"
        "  -V, --version      Muestra la versión y termina.\n"
        "\n"
        "Un nombre de archivo sin carpeta (ejemplo.fmg) se busca en mensajes/ o en\n"
        "tipografias/ de la carpeta de trabajo; un nombre con carpeta (./ejemplo.fmg)\n"
        "es una ruta.\n"
        "\n"
        "Estado de salida:\n"
        "  0    Todo bien: cada cartel quedó grabado sin errores.\n"
        "  1    Algún cartel terminó de otro modo (con errores, detenido, o su puerto\n"
        "       no se abrió mientras otros sí); contar: el mensaje no cabe en el\n"
        "       cartel.\n"
        "  2    Argumentos incorrectos, archivos ilegibles o mal formados, o un mensaje\n"
        "       que no cabe en el cartel: no se envió nada (ni se guardó nada).\n"
        "  3    No se pudo abrir ningún puerto.\n"
        "  130  Interrumpida con Ctrl+C (o SIGTERM, o SIGHUP al cerrarse la terminal).\n"
        "\n"
        "Use «cartel ORDEN --help» para ver las opciones de cada orden.\n");
}

// Returns the help of one command by exact, case-sensitive comparison with its name, or an empty
// QString when the name is not one of the seven. A caller can therefore use isEmpty() to tell an
// unknown command apart.
QString ayudaOrden(const QString &orden)
{
    // Function-local statics are built once, on the first call, with initialization that is safe
    // across threads in C++. This block describes the per-port log, the progress bars, parallel
    // recording and interruption, and it is appended to the help of both recording commands.
    static const QString salidaGrabacion = QStringLiteral(
        "Cada puerto tiene su registro: las líneas de la ventana de grabación de\n"
        "Pasacor precedidas por el puerto (\"COM3: Grabación finalizada.\"). En una\n"
        "terminal se ve además una barra de avance por puerto, tan ancha como la\n"
        "terminal; la de un puerto que falló termina con la causa, en rojo (sin color\n"
        "si NO_COLOR tiene un valor). Al final, una línea por puerto con el resultado\n"
        "(\"COM3: El cartel quedó grabado.\").\n"
        "\n"
        "Con varias opciones --puerto el mismo envío va a todos los carteles a la vez,\n"
        "cada uno por su línea: un cartel que falla no detiene a los otros. Ctrl+C\n"
        "(o SIGTERM, o SIGHUP al cerrarse la terminal o la sesión SSH) detiene todas\n"
        "las grabaciones después del byte en curso, cierra los puertos, informa cada\n"
        "uno y termina con 130.\n"
        "\n"
        "La línea es la del cartel: 9600 baudios, sin paridad, 8 bits de datos y 1 de\n"
        "parada.\n");
    // Options shared by "grabar" and "turnero": repeated --puerto numbers from 1 to 255,
    // --registro, --json and --carpeta. Editing this block changes both texts.
    static const QString opcionesGrabacion = QStringLiteral(
        "  --puerto N        Número COM del cartel, de 1 a 255 (vea «cartel puertos»).\n"
        "                    Se puede repetir: graba en todos a la vez (dos números\n"
        "                    que llevan al mismo cartel se rechazan).\n"
        "  --registro DIR    Escribe el registro de cada puerto en DIR/COM<n>.log (lo\n"
        "                    agrega al final) en lugar de la salida; si no se puede\n"
        "                    escribir, lo avisa al final.\n"
        "  --json            Al final escribe en la salida un objeto JSON con el\n"
        "                    resultado de cada puerto; el registro va a la salida de\n"
        "                    errores.\n"
        "  --carpeta DIR     Carpeta de trabajo (por omisión, la actual).\n"
        "  -h, --help        Muestra esta ayuda.\n");
    // Assembled from four parts in a fixed order: the usage and its own options, the shared
    // options block, a blank line, the shared output description, and then the exit statuses and
    // examples. The "Opciones:" heading sits at the end of the first part, so the shared options
    // fall under it.
    if (orden == QLatin1String("grabar"))
        return QStringLiteral(
                   "Uso: cartel grabar MENSAJE.fmg --puerto N [--puerto N...] [--parrafo K]\n"
                   "     cartel grabar --texto TEXTO --fuente FUENTE.ffg [--separacion S]\n"
                   "                   [--espacio E] --puerto N [--puerto N...]\n"
                   "\n"
                   "Graba el mensaje entero como la Grabación total de Pasacor: cada párrafo\n"
                   "que no se ignora, con el ancho del espacio y los párrafos unidos o\n"
                   "separados que guarda el archivo. Un mensaje que no cabe en el cartel no\n"
                   "se graba. Antes de abrir un puerto se revisan el mensaje, sus párrafos y\n"
                   "sus fuentes; si algo falla no se envía nada.\n"
                   "\n"
                   "Opciones:\n"
                   "  --parrafo K       Graba solo el párrafo K (desde 1) como la Grabación\n"
                   "                    parcial, aunque esté marcado para ignorarlo.\n"
                   "  --texto TEXTO     Graba TEXTO, sin archivo de mensaje, como la\n"
                   "                    Grabación parcial. Puede llevar efectos (<0>, <A>...).\n"
                   "  --fuente F.ffg    La fuente del texto (con --texto).\n"
                   "  --separacion S    Columnas entre caracteres, de 0 a 5 (por omisión, 1).\n"
                   "  --espacio E       Columnas de un espacio, de 1 a 5 (por omisión, 3).\n") +
               opcionesGrabacion + QLatin1Char('\n') + salidaGrabacion +
               QStringLiteral(
                   "\n"
                   "Estado de salida: 0 todos los carteles quedaron grabados sin\n"
                   "errores; 1 alguno terminó de otro modo; 2 argumentos o archivos\n"
                   "incorrectos, o el mensaje no cabe (no se envió nada); 3 no se\n"
                   "pudo abrir ningún puerto; 130 interrumpida.\n"
                   "\n"
                   "Ejemplos:\n"
                   "  cartel grabar ejemplo.fmg --puerto 3\n"
                   "  cartel grabar ejemplo.fmg --parrafo 2 --puerto 3 --puerto 4\n"
                   "  cartel grabar --texto \"HOLA <0>\" --fuente ancha.ffg --puerto 3\n");
    // Same assembly as "grabar" with no options of its own, so the heading is followed directly by
    // the shared block; its exit statuses refer back to the "grabar" help instead of repeating
    // them.
    if (orden == QLatin1String("turnero"))
        return QStringLiteral("Uso: cartel turnero 1|2|3 --puerto N [--puerto N...]\n"
                              "\n"
                              "Graba los números 00 a 99 del turnero en uno de sus tres estilos\n"
                              "de dígitos, como el menú Turneros de Pasacor.\n"
                              "\n"
                              "Opciones:\n") +
               opcionesGrabacion + QLatin1Char('\n') + salidaGrabacion +
               QStringLiteral("\n"
                              "Estado de salida: como el de «cartel grabar».\n");
    // The help text describes a tab-separated line per port with four fields, the last optional,
    // and four states, plus --libres and --solo-numeros. Scripts that parse this output depend on
    // that format, so the text and the listing code must agree.
    if (orden == QLatin1String("puertos"))
        return QStringLiteral(
            "Uso: cartel puertos [--libres] [--solo-numeros]\n"
            "\n"
            "Lista los puertos serie: con una carpeta puertos/ en la carpeta de trabajo,\n"
            "sus enlaces COM<n>; si no, los dispositivos serie del sistema. Abre y cierra\n"
            "cada uno para saber si se puede usar ahora. Un dispositivo lo usa un solo\n"
            "programa a la vez, con cualquier nombre: si otro lo tiene abierto por otro\n"
            "enlace, en otra carpeta, el puerto está ocupado. El enlace que dejó un cartel\n"
            "virtual terminado de golpe (su marca nombra un proceso que ya no está) no se\n"
            "lista: su seudoterminal puede ser ya la de otro cartel.\n"
            "\n"
            "Una línea por puerto, con campos separados por un tabulador:\n"
            "  COM<n>  DISPOSITIVO  ESTADO  [DETALLE]\n"
            "ESTADO es libre (se puede usar), ocupado (DETALLE: los programas que lo\n"
            "tienen abierto), sin-permiso (DETALLE: qué hacer) o no-sirve (DETALLE: el\n"
            "error del sistema). Por ejemplo:\n"
            "  COM3\t/dev/ttyUSB0\tlibre\n"
            "  COM4\t/dev/ttyUSB1\tocupado\tModemManager (pid 812)\n"
            "\n"
            "Opciones:\n"
            "  --libres          Solo los puertos que se pueden usar ahora.\n"
            "  --solo-numeros    Solo el número de cada puerto, uno por línea.\n"
            "  --carpeta DIR     Carpeta de trabajo (por omisión, la actual).\n"
            "  -h, --help        Muestra esta ayuda.\n"
            "\n"
            "Estado de salida: 0 si listó algún puerto, 1 si no hay ninguno.\n");
    // Counting help. It states that exit status 1 means the message does not fit, which differs
    // from the meaning of 1 in the recording commands; an over-long paragraph reports all of its
    // columns, even past 32767.
    if (orden == QLatin1String("contar"))
        return QStringLiteral(
            "Uso: cartel contar MENSAJE.fmg\n"
            "\n"
            "Cuenta las columnas de cada párrafo con su fuente, como Pasacor al abrir el\n"
            "mensaje: el total (con el separador de cada párrafo si no van unidos), la\n"
            "capacidad ocupada y los caracteres que les faltan a las fuentes (no se\n"
            "cuentan ni se graban). Un párrafo muy largo dice todas sus columnas, aunque\n"
            "pasen de 32767, y el total todas las que sobran.\n"
            "\n"
            "Opciones:\n"
            "  --carpeta DIR     Carpeta de trabajo (por omisión, la actual).\n"
            "  -h, --help        Muestra esta ayuda.\n"
            "\n"
            "Estado de salida: 0 el mensaje cabe en el cartel; 1 no cabe; 2 el archivo,\n"
            "un párrafo o una fuente tienen un problema.\n");
    // Image help. The extension picks the format case-insensitively, .gif yields an animation
    // instead of a still image, and --ancho takes 10 to 320 columns (80 by default); the text
    // gives the sign's capacity as 2046 columns.
    if (orden == QLatin1String("imagen"))
        return QStringLiteral(
            "Uso: cartel imagen MENSAJE.fmg SALIDA.png\n"
            "     cartel imagen MENSAJE.fmg SALIDA.jpg\n"
            "     cartel imagen MENSAJE.fmg SALIDA.gif [--ancho N]\n"
            "\n"
            "Guarda en SALIDA la imagen de puntos del mensaje entero, la misma que\n"
            "guarda Pasacor con «Guardar imagen del mensaje»: cada columna de siete\n"
            "puntos y cada efecto como una barra de color. La extensión elige el\n"
            "formato: .png (PNG), .jpg o .jpeg (JPEG), en mayúsculas o minúsculas.\n"
            "\n"
            "Con un nombre terminado en .gif guarda en cambio la animación del mensaje:\n"
            "una pasada del cartel, como la muestra el cartel virtual, con sus efectos y\n"
            "pausas, que se repite sin fin.\n"
            "\n"
            "Otra extensión, o ninguna, se rechaza sin guardar nada. SALIDA es una ruta\n"
            "(desde la carpeta actual); si ya existe, se reemplaza cuando la nueva está\n"
            "completa. Al terminar, una línea dice qué se guardó: el archivo, el formato,\n"
            "el tamaño en píxeles y, en una animación, sus cuadros.\n"
            "\n"
            "Un mensaje que excede la capacidad del cartel (2046 columnas) se dibuja hasta\n"
            "donde cabe, como lo tendría el cartel, y una segunda línea dice cuántas\n"
            "columnas quedaron fuera y de qué párrafos.\n"
            "\n"
            "Opciones:\n"
            "  --ancho N         Columnas del cartel de la animación, de 10 a 320 (por\n"
            "                    omisión, 80).\n"
            "  --carpeta DIR     Carpeta de trabajo (por omisión, la actual).\n"
            "  -h, --help        Muestra esta ayuda.\n"
            "\n"
            "Estado de salida: 0 guardada; 2 el mensaje o la imagen tienen un problema.\n"
            "\n"
            "Ejemplos:\n"
            "  cartel imagen ejemplo.fmg ejemplo.png\n"
            "  cartel imagen ejemplo.fmg ejemplo.jpg\n"
            "  cartel imagen ejemplo.fmg ejemplo.gif --ancho 120\n");
    // Font import help: bitmap fonts are taken dot by dot, outline fonts are scaled, and designs
    // are cut to ten columns. --umbral takes 1 to 99 (50 by default), and --completa and
    // --mayusculas are shown as alternatives to each other.
    if (orden == QLatin1String("importar"))
        return QStringLiteral(
            "Uso: cartel importar TIPOGRAFIA SALIDA.ffg [--umbral N]\n"
            "                     [--completa | --mayusculas]\n"
            "                     [--solo CARACTERES] [--forzar]\n"
            "\n"
            "Crea la fuente SALIDA.ffg con los diseños que la tipografía TIPOGRAFIA tiene\n"
            "para los caracteres de la lista de Glifora, como los importa Glifora:\n"
            "  - De una tipografía de mapa de bits (BDF, PCF, también .pcf.gz) se toma el\n"
            "    tamaño más alto de hasta siete puntos, punto por punto; si todos son más\n"
            "    altos, el más bajo, sobre la línea de base y cortado.\n"
            "  - Una tipografía de contornos (TrueType, OpenType) se dibuja de modo que sus\n"
            "    mayúsculas llenen las siete filas (con --completa, su parte alta y su parte\n"
            "    baja).\n"
            "Las columnas vacías a los lados se quitan; un diseño de más de diez columnas\n"
            "se corta a diez.\n"
            "\n"
            "TIPOGRAFIA es una ruta (por ejemplo /usr/share/fonts/...). SALIDA sin carpeta\n"
            "se crea en tipografias/ de la carpeta de trabajo; sin extensión se le agrega\n"
            ".ffg. Al terminar informa los caracteres que la tipografía no tiene, los que\n"
            "quedaron sin puntos (no se guardan) y los que se cortaron, las filas que se\n"
            "tomaron de una tipografía más alta que el cartel, y si la mayoría de los\n"
            "diseños quedaron de uno o dos puntos.\n"
            "\n"
            "Opciones:\n"
            "  --umbral N        Porcentaje de tinta desde el que un punto se enciende, de\n"
            "                    1 a 99 (por omisión, 50). Solo para contornos.\n"
            "  --completa        La parte alta y la parte baja de la tipografía llenan las\n"
            "                    siete filas: entran las colas y los acentos, pero las\n"
            "                    mayúsculas quedan de 4 o 5 puntos y muchas letras no se\n"
            "                    leen. Solo para contornos.\n"
            "  --mayusculas      Las mayúsculas llenan las siete filas, como sin --completa:\n"
            "                    se pierden los trazos bajo la línea de base y los acentos\n"
            "                    de las mayúsculas. Solo para contornos.\n"
            "  --solo CARACTERES Importa solo estos caracteres de la lista de Glifora.\n"
            "  --forzar          Reemplaza SALIDA si ya existe (solo cuando la fuente\n"
            "                    nueva está completa).\n"
            "  --carpeta DIR     Carpeta de trabajo (por omisión, la actual).\n"
            "  -h, --help        Muestra esta ayuda.\n"
            "\n"
            "Estado de salida: 0 la fuente quedó guardada; 2 argumentos incorrectos, una\n"
            "tipografía que no se puede leer o que no tiene ninguno de los caracteres, o\n"
            "una fuente que no se pudo guardar (o que ya existe, sin --forzar).\n"
            "\n"
            "Ejemplos:\n"
            "  cartel importar /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf dejavu\n"
            "  cartel importar DejaVuSans.ttf entera.ffg --completa --solo ABCXYZ\n"
            "  cartel importar 6x13.pcf.gz fija.ffg --forzar\n");
    // The help command's own text lists the six other commands; "ayuda" itself is the seventh.
    if (orden == QLatin1String("ayuda"))
        return QStringLiteral("Uso: cartel ayuda [ORDEN]\n"
                              "\n"
                              "Muestra la ayuda del programa o la de ORDEN (grabar, turnero,\n"
                              "puertos, contar, imagen, importar).\n");
    // Reached for any other name, including an empty one, and returns an empty string instead of
    // failing.
    return {};
}

} // namespace cli
