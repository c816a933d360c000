#pragma once

#include "message/core/mdlParrafos.h"
#include "recording/core/PlanGrabacion.h"

#include <QString>

namespace recording
{

class PuertoSerie;
class EstadoGrabacion;

/// One recording into the sign, from the handshakes to the closing sequence: a whole message,
/// one text or the turnero numbers. Every byte is an exchange of the link; progress and
/// faults go to the status window's log.
class Grabacion
{
public:
    static constexpr int Attention = 0xC3;
    static constexpr int Acknowledge = 0xC4;
    static constexpr int ModelQuery = 1;
    static constexpr int CompatibleModel = 0x5A;
    static constexpr int Start = 2;
    static constexpr int Closing[] = {0xC9, 0xD2, 0xC5}; ///< answered 201, 210, 196
    static constexpr int DefaultRetryCount = 3;
    static constexpr int SettleTicks = 5;

    /// `puertoCom` is the port list's text, the COM number of the recording; `spaceColumns`
    /// the blank columns of a space.
    Grabacion(PuertoSerie &link, EstadoGrabacion &estado, const QString &puertoCom,
              int spaceColumns);

    /// The whole message: every paragraph not marked to be ignored, each followed by 201
    /// unless the paragraphs are joined.
    bool GrabarTotal(const QList<message::ParagraphRecord> &paragraphs, const QString &fontFolder,
                     bool joined);
    /// One text (the paragraph in the editor, or `seleccion` when it is not empty), nothing
    /// after it.
    bool GrabarParcial(const QString &texto, const QString &seleccion, const QString &fontPath,
                       int separation);

    bool StartRecording();
    bool RecordText(const QString &text, const QString &fontPath, int separation);
    /// One character of a plan: its columns, then its separation when they went well.
    bool RecordCharacter(const Unidad &caracter);
    bool SendEffect(const QString &letra);
    bool SendColumn(int v);
    bool FinishRecording(bool ok);

    /// The numbers 00 to 99 in digit style `s` (1-3).
    bool RecordTurnero(int s);
    bool SendTurneroDigit(int d, int s);
    bool StartRecordingOnce();

    int RetryCount = DefaultRetryCount;

private:
    bool abrirPuerto();
    void paso(const QString &texto);
    void log(const QString &texto, bool nuevaLinea = true);
    bool enviarTodos(const QList<int> &bytes);
    bool enviarSinDetenerse(int b);
    int Reconocer();

    PuertoSerie &m_link;
    EstadoGrabacion &m_estado;
    QString m_puertoCom;
    int m_spaceColumns;
};

} // namespace recording
