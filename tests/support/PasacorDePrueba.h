#pragma once

#include "message/forms/frmPasacor.h"
#include "recording/core/Grabador.h"
#include "tests/support/EstadoDePrueba.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

/// Pasacor's window as the window tests meet it: in a temporary working folder of its own
/// (tipografias/, mensajes/ and puertos/), its message boxes answered by a script, found
/// control by control by name. A test class derives from it, prepares the folder in init()
/// and takes it all down in cleanup().
class PasacorDePrueba
{
protected:
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ScriptedMsgBox> m_boxes;
    std::unique_ptr<message::frmPasacor> m_w;

    QString path(const QString &relative) const { return m_work->filePath(relative); }

    /// A new working folder with its three folders, and a new script of answers.
    void prepararCarpeta()
    {
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_work->isValid());
        for (const char *folder : {"tipografias", "mensajes", "puertos"})
            QVERIFY(QDir(m_work->path()).mkdir(QString::fromLatin1(folder)));
        m_boxes = std::make_unique<ScriptedMsgBox>();
    }

    /// The window over the working folder, shown and active; its recordings wait as briefly as
    /// the recorder's tests do.
    void abrirVentana()
    {
        m_w = std::make_unique<message::frmPasacor>(m_work->path());
        m_w->grabador()->setDuraciones(duracionesDePrueba());
        m_w->show();
        QApplication::setActiveWindow(m_w.get());
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    }

    /// The window, the script and the folder, in that order. Whatever runs on the folder's
    /// ports (a virtual sign, a pseudo-terminal) is stopped by the test before.
    void desmontar()
    {
        m_w.reset();
        m_boxes.reset();
        m_work.reset();
    }

    /// The control `name` of the window, or of `in`; a missing one ends the test run.
    template <typename T = QWidget> T *ctl(const QString &name, QObject *in = nullptr) const
    {
        T *w = (in ? in : m_w.get())->findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }

    /// A click on the button `name`, which must be in use and in view.
    void click(const QString &name, QObject *in = nullptr)
    {
        auto *button = ctl<QPushButton>(name, in);
        QVERIFY2(button->isEnabled() && button->isVisible(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
};
