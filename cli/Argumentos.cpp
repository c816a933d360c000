/*
 * Reads command lines against a fixed list of accepted options and checks decimal integers. leer()
 * clears the earlier results, then walks the arguments once: it sorts each into positionals or
 * option values, uses buscar() to resolve long names and scans the aliases for one-letter forms.
 * It stops at the first error, leaving the message for error(). valor(), valores() and tiene()
 * then read the per-option lists, which are keyed by the option's long name whichever form was
 * typed. entero() is separate: it accepts only plain decimal text within a range.
 */
#include "cli/Argumentos.h"

namespace cli
{

// Linear search by exact, case-sensitive name; the first match wins, and nullptr means the option
// is not accepted by this reader.
const Opcion *Argumentos::buscar(const QString &nombre) const
{
    for (const Opcion &opcion : m_opciones) {
        if (opcion.nombre == nombre)
            return &opcion;
    }
    return nullptr;
}

// QHash::value gives an empty list for an absent name, so this returns a null QString then; for a
// repeatable option only the first value given is returned.
QString Argumentos::valor(const QString &nombre) const
{
    const QStringList lista = m_valores.value(nombre);
    return lista.isEmpty() ? QString() : lista.first();
}

bool Argumentos::leer(const QStringList &argumentos)
{
    // Cleared first so that a second call never mixes its results with the previous command
    // line's.
    m_valores.clear();
    m_posicionales.clear();
    m_error.clear();
    bool soloPosicionales = false;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString &a = argumentos[i];
        // A lone "-" and any text without a leading dash are positional, as is everything after
        // "--"; positionals keep their order and may come before, between or after options.
        if (soloPosicionales || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            m_posicionales << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            soloPosicionales = true;
            continue;
        }
        QString nombre;
        std::optional<QString> valor;
        const Opcion *opcion = nullptr;
        // The name is split at the first '=', so "--puerto=3" gives name "puerto" and value "3",
        // and "--texto=a=b" gives value "a=b"; an empty value after '=' still counts as given.
        if (a.startsWith(QLatin1String("--"))) {
            nombre = a.mid(2);
            if (const qsizetype igual = nombre.indexOf(QLatin1Char('=')); igual >= 0) {
                valor = nombre.mid(igual + 1);
                nombre.truncate(igual);
            }
            opcion = buscar(nombre);
        } else if (a.size() == 2) {
            for (const Opcion &o : m_opciones) {
                if (!o.alias.isNull() && o.alias == a[1])
                    opcion = &o;
            }
        }
        if (!opcion) {
            m_error = QStringLiteral("opción desconocida: %1").arg(a);
            return false;
        }
        // Messages always name the long form, even when the user typed the alias.
        const QString mostrada = QStringLiteral("--") + opcion->nombre;
        // A flag given an inline value, such as "--json=1", is rejected rather than having the
        // value ignored.
        if (!opcion->conValor && valor) {
            m_error = QStringLiteral("la opción %1 no lleva valor").arg(mostrada);
            return false;
        }
        if (opcion->conValor && !valor) {
            // The next argument is the value, whatever it looks like (a text may begin with
            // a dash).
            if (i + 1 >= argumentos.size()) {
                m_error = QStringLiteral("falta el valor de %1").arg(mostrada);
                return false;
            }
            valor = argumentos[++i];
        }
        // Checked after the value is taken and keyed by the long name, so "-h" followed by
        // "--help" counts as the same option given twice.
        if (!opcion->repetible && m_valores.contains(opcion->nombre)) {
            m_error = QStringLiteral("la opción %1 se dio más de una vez").arg(mostrada);
            return false;
        }
        // A flag is stored with an empty string, so tiene() reports it even though it carries no
        // value.
        m_valores[opcion->nombre] << valor.value_or(QString());
    }
    return true;
}

// The limit of nine characters keeps toInt() inside int: the largest is 999999999, and "-99999999"
// at the other end, so no overflow reaches the range check. A minus is allowed only at position 0
// and only with digits after it: "-12" passes, while "-", "12-", "+5", " 5" and "1e3" are
// rejected.
std::optional<int> entero(const QString &texto, int minimo, int maximo)
{
    if (texto.isEmpty() || texto.size() > 9)
        return std::nullopt;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            !(i == 0 && c == u'-' && texto.size() > 1))
            return std::nullopt;
    }
    // After the character check this conversion cannot fail, so its status is not read; the range
    // test below then does all the remaining work, for example "300" with 1 to 255 gives nothing.
    const int n = texto.toInt();
    if (n < minimo || n > maximo)
        return std::nullopt;
    return n;
}

} // namespace cli
