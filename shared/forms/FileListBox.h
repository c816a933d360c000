#pragma once

#include "shared/core/Vigia.h"

#include <QListWidget>

namespace shared
{

/// A list of the files of one folder that match name patterns (case-insensitive), sorted by
/// name. It refreshes itself when the folder changes, or is made or removed. `fileChosen` is
/// emitted once for each choice the user makes: a click on a name (even the current one) or a move
/// of the current entry with the keyboard; never for changes made by the program.
class FileListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    void setFolder(const QString &path, const QStringList &patterns);
    QString folder() const { return m_folder; }
    QStringList fileNames() const;

    /// Reads the folder again, keeping the current name when it is still there.
    void refresh();

Q_SIGNALS:
    void fileChosen(const QString &name);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void currentChanged(QListWidgetItem *current);
    void vigilar();

    QString m_folder;
    QStringList m_patterns;
    Vigia m_vigia;
    bool m_keyDown = false;
};

} // namespace shared
