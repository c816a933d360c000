#pragma once

#include "shared/forms/PantallaCartel.h"
#include "sign/core/Reproduccion.h"
#include "tools/cartel/core/Linea.h"

#include <QLabel>
#include <QMutex>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>

namespace cartel
{

/// CartelVirtual's window: the memory played on the display, what it holds and the line's
/// state. Watches a Linea that runs on another thread. The display grows and shrinks with the
/// window, which opens within its screen. Closing it asks first, while the line is up: the
/// recordings into its port fail until the sign is started again.
class VentanaCartel : public QWidget, public Observador
{
    Q_OBJECT

public:
    /// `cargada` names the file the memory was loaded from, if any; `alCerrar` ends the sign.
    VentanaCartel(int ancho, const QString &cargada, std::function<void()> alCerrar);

    // Observador: called on the sign's thread.
    void listo(int puerto, const QByteArray &dispositivo) override;
    void caida(int puerto) override;
    void cambio(const Instantanea &memoria) override;

    /// The line has ended (a signal, or the window closed): the window then closes without
    /// asking.
    void lineaTerminada() { m_lineaTerminada = true; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void mostrarListo(int puerto, const QString &dispositivo);
    void tomarCambio();
    void mostrarEstado();
    void reproducirMemoria(const QByteArray &datos);
    void siguienteCuadro();
    void crecerSiHaceFalta();
    void colocar();

    shared::PantallaCartel *pantalla;
    QPlainTextEdit *txtDecodificado;
    QLabel *lblEstado;

    int m_ancho;
    QString m_cargada;
    std::function<void()> m_alCerrar;
    QString m_puerto;
    Instantanea m_memoria;
    QByteArray m_reproducida; ///< the data the display plays
    QList<sign::Cuadro> m_cuadros;
    qsizetype m_cuadro = 0;
    QTimer m_reloj;
    bool m_colocada = false; ///< placed once: afterwards the window stays where the user puts it
    bool m_lineaTerminada = false;

    // The latest state from the sign's thread; one event is posted until it is taken.
    QMutex m_mutex;
    Instantanea m_pendiente;
    std::atomic<bool> m_avisado{false};
};

/// The decoded paragraphs, one a line: columns, kind and effect names.
QString textoDecodificado(const QByteArray &datos);

} // namespace cartel
