#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <csignal>
#include <functional>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/// Saves run where the disk does not take everything.
namespace limite
{

/// Runs `hacer` in a child process and gives the exit code it returns; -1 when the child ended
/// otherwise, e.g. killed after `segundos` when it hangs. With `bytes` not negative, the
/// child's files may not grow past that many bytes (RLIMIT_FSIZE, with SIGXFSZ ignored so that
/// a write past it fails with EFBIG instead of killing it, as each program ignores it with
/// shared::ignorarLimiteDeTamano; a program itself is tested as a process, with the signal at
/// its default).
inline int enHijo(const std::function<int()> &hacer, qint64 bytes = -1, unsigned segundos = 20)
{
    const pid_t hijo = ::fork();
    if (hijo < 0)
        return -1;
    if (hijo == 0) {
        ::alarm(segundos);
        if (bytes >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit tope{rlim_t(bytes), rlim_t(bytes)};
            if (::setrlimit(RLIMIT_FSIZE, &tope) != 0)
                ::_exit(120);
        }
        ::_exit(hacer());
    }
    int estado = 0;
    if (::waitpid(hijo, &estado, 0) != hijo || !WIFEXITED(estado))
        return -1;
    return WEXITSTATUS(estado);
}

/// A small tmpfs mounted on a folder for as long as it lives, when this process may mount one
/// (root in a system that allows it); `montado()` tells. Filling it leaves a disk that is full.
class DiscoChico
{
public:
    DiscoChico(const QString &carpeta, qint64 bytes) : m_carpeta(QDir(carpeta).absolutePath())
    {
        const QByteArray opciones = "size=" + QByteArray::number(bytes);
        m_montado = ::mount("tmpfs", QFile::encodeName(m_carpeta).constData(), "tmpfs", 0,
                            opciones.constData()) == 0;
    }
    ~DiscoChico()
    {
        if (m_montado)
            ::umount2(QFile::encodeName(m_carpeta).constData(), MNT_DETACH);
    }
    DiscoChico(const DiscoChico &) = delete;
    DiscoChico &operator=(const DiscoChico &) = delete;

    bool montado() const { return m_montado; }

    /// Writes a file of zeros at `ruta` until the disk takes no more.
    static void llenar(const QString &ruta)
    {
        QFile relleno(ruta);
        if (!relleno.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray bloque(4096, '\0');
        while (relleno.write(bloque) > 0) {
        }
        // The last pages a block did not fill.
        while (relleno.write(bloque.left(1)) > 0) {
        }
    }

private:
    QString m_carpeta;
    bool m_montado = false;
};

/// The names in `carpeta`, hidden ones included: a save that failed leaves no temporary file.
inline QStringList nombres(const QString &carpeta)
{
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

} // namespace limite
