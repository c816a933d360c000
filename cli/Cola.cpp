/*
 * Queues the server's recordings by COM number. Each number has one Linea: a recorder and a FIFO
 * of the Puerto entries waiting for it. encolar makes an Orden with one Puerto per number and
 * appends each to its line's queue. siguiente starts the front entry. The recorder reports through
 * Reenvio to that entry's EstadoPuerto, and its end marks the entry ended, pops it and schedules
 * the next. Orders are kept oldest first, and ended ones beyond MaxOrdenes are dropped.
 */
#include "cli/Cola.h"

#include "recording/core/Grabador.h"

#include <QJsonArray>
#include <QTimer>

namespace cli
{

// What one line's recorder shows goes to the sign recording now; its end moves the line on.
class Reenvio final : public recording::EstadoGrabacion
{
public:
    // Pointed by siguiente at the front entry's progress before each grabar; every forward below
    // goes through it.
    EstadoPuerto *actual = nullptr;
    std::function<void()> alTerminar;

    void iniciar() override { actual->iniciar(); }
    void setProgreso(const QString &texto) override { actual->setProgreso(texto); }
    void setParte(const QString &parte) override { actual->setParte(parte); }
    bool LogLine(const QString &texto, bool nuevaLinea) override
    {
        return actual->LogLine(texto, nuevaLinea);
    }
    void terminar(const recording::Resultado &r) override
    {
        actual->terminar(r);
        // Forwarded first, so the outcome is in the progress before the line marks the entry ended
        // and moves on.
        alTerminar();
    }
    void setAvance(const recording::Avance &a) override { actual->setAvance(a); }
};

struct Cola::Linea {
    Reenvio reenvio;
    // Linea is held through a shared_ptr, so reenvio, which the recorder shows into, keeps its
    // address when the QHash grows.
    std::unique_ptr<recording::Grabador> grabador;
    /// The signs waiting for this line, in order; the first is recording.
    std::deque<Puerto *> turno;
};

// An order with no signs counts as ended.
bool Cola::Orden::terminada() const
{
    for (const auto &p : puertos) {
        if (p->estado != Puerto::Terminada)
            return false;
    }
    return true;
}

Cola::Cola(const QString &carpetaTrabajo, QObject *parent)
    : QObject(parent), m_carpeta(carpetaTrabajo)
{
}

Cola::~Cola()
{
    // The recorders report to the orders' progress: they go first.
    m_lineas.clear();
}

QString Cola::encolar(const sign::Plan &plan, const QList<int> &puertos, const QString &descripcion,
                      const QString &quien)
{
    auto orden = std::make_unique<Orden>();
    // Ids run "g1", "g2", ... and are never reused within one Cola.
    orden->id = QStringLiteral("g%1").arg(m_siguienteId++);
    orden->descripcion = descripcion;
    orden->quien = quien;
    orden->creada = QDateTime::currentDateTimeUtc();
    orden->plan = plan;
    const QString id = orden->id;
    for (int n : puertos) {
        auto p = std::make_unique<Puerto>();
        // The Orden owns the Puerto; the line's queue only points at it.
        Puerto *puerto = p.get();
        p->orden = id;
        p->progreso = std::make_unique<EstadoPuerto>(
            [this, id, n](const QString &texto) { Q_EMIT linea(id, n, texto); },
            [this, id] { Q_EMIT cambio(id); });
        p->progreso->barra.puerto = n;
        orden->puertos.push_back(std::move(p));
        lineaDe(n).turno.push_back(puerto);
    }
    m_ordenes.push_back(std::move(orden));
    // The new order has not ended unless it has no signs, so it is not dropped here.
    olvidarViejas();
    Q_EMIT encolada(id);
    // Each line starts its first sign; the others wait for their turn.
    for (int n : puertos) {
        Linea &l = lineaDe(n);
        if (!l.grabador->grabando() && l.turno.size() == 1)
            siguiente(n);
    }
    return id;
}

Cola::Linea &Cola::lineaDe(int puerto)
{
    std::shared_ptr<Linea> &l = m_lineas[puerto];
    if (!l) {
        l = std::make_shared<Linea>();
        l->grabador = std::make_unique<recording::Grabador>(m_carpeta);
        l->grabador->setDuraciones(m_duraciones);
        l->grabador->mostrarEn(l->reenvio);
        l->reenvio.alTerminar = [this, puerto] {
            // Looked up by number when the recording ends; the front entry is the one that was
            // recording.
            Linea &esta = *m_lineas.value(puerto);
            Puerto *p = esta.turno.front();
            esta.turno.pop_front();
            // Time since siguiente started this entry's clock.
            p->ms = p->reloj.elapsed();
            p->estado = Puerto::Terminada;
            const QString id = p->orden;
            Q_EMIT cambio(id);
            // The order may already be forgotten, hence the null check.
            if (const Orden *o = orden(id); o && o->terminada())
                Q_EMIT terminada(id);
            // The next sign starts once this recorder has closed its port.
            QTimer::singleShot(0, this, [this, puerto] { siguiente(puerto); });
        };
    }
    return *l;
}

void Cola::siguiente(int puerto)
{
    Linea &l = lineaDe(puerto);
    // Nothing to do on an empty queue or while the recorder is busy.
    if (l.turno.empty() || l.grabador->grabando())
        return;
    Puerto *p = l.turno.front();
    const Orden *o = orden(p->orden);
    l.reenvio.actual = p->progreso.get();
    p->estado = Puerto::Grabando;
    p->reloj.start();
    Q_EMIT cambio(p->orden);
    l.grabador->grabar(o->plan, QString::number(puerto));
}

void Cola::olvidarViejas()
{
    // Orders still running are never forgotten.
    qsizetype terminadas = 0;
    for (const auto &o : m_ordenes)
        terminadas += o->terminada() ? 1 : 0;
    // With 102 ended orders, the two oldest ended ones are erased, skipping any still running, and
    // erasing stops at 100.
    for (auto it = m_ordenes.begin(); it != m_ordenes.end() && terminadas > MaxOrdenes;) {
        if ((*it)->terminada()) {
            it = m_ordenes.erase(it);
            --terminadas;
        } else {
            ++it;
        }
    }
}

const Cola::Orden *Cola::orden(const QString &id) const
{
    for (const auto &o : m_ordenes) {
        if (o->id == id)
            return o.get();
    }
    return nullptr;
}

QList<const Cola::Orden *> Cola::ordenes() const
{
    QList<const Orden *> lista;
    // Reverse order of m_ordenes, so the newest comes first.
    for (auto it = m_ordenes.rbegin(); it != m_ordenes.rend(); ++it)
        lista << it->get();
    return lista;
}

QJsonObject Cola::json(const Orden &orden)
{
    QJsonArray puertos;
    for (const auto &p : orden.puertos) {
        const EstadoDeBarra &b = p->progreso->barra;
        QJsonObject o;
        if (p->estado == Puerto::Terminada)
            o = resumenPuerto(b, p->ms, recording::EleccionPuerto::Pagina);
        o[QStringLiteral("puerto")] = b.puerto;
        o[QStringLiteral("estado")] = p->estado == Puerto::Esperando  ? QStringLiteral("esperando")
                                      : p->estado == Puerto::Grabando ? QStringLiteral("grabando")
                                                                      : QStringLiteral("terminada");
        o[QStringLiteral("enviados")] =
            p->estado == Puerto::Terminada ? b.resultado.enviados : b.avance.enviados;
        // An entry that ended without any progress report has avance.total 0, so the bytes sent
        // give the total.
        o[QStringLiteral("total")] = std::max(b.avance.total, b.resultado.enviados);
        o[QStringLiteral("avance")] =
            b.avance.total > 0 ? recording::textoAvance(b.avance, p->estado == Puerto::Terminada)
                               : QString();
        o[QStringLiteral("progreso")] = b.progreso;
        puertos << o;
    }
    QJsonObject o;
    o[QStringLiteral("id")] = orden.id;
    o[QStringLiteral("descripcion")] = orden.descripcion;
    o[QStringLiteral("dispositivo")] = orden.quien;
    o[QStringLiteral("creada")] = orden.creada.toString(Qt::ISODate);
    o[QStringLiteral("terminada")] = orden.terminada();
    o[QStringLiteral("puertos")] = puertos;
    return o;
}

void Cola::cancelarTodo()
{
    for (const auto &l : std::as_const(m_lineas)) {
        // What waits never starts.
        while (l->turno.size() > 1) {
            Puerto *p = l->turno.back();
            l->turno.pop_back();
            p->estado = Puerto::Terminada;
            p->progreso->barra.resultado.desenlace = recording::Desenlace::Cancelada;
            p->progreso->barra.terminada = true;
        }
        l->grabador->cancelar();
    }
}

int Cola::pendientes() const
{
    int n = 0;
    for (const auto &l : std::as_const(m_lineas))
        n += int(l->turno.size());
    return n;
}

} // namespace cli
