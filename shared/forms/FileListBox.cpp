#include "shared/forms/FileListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

namespace shared
{

FileListBox::FileListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentItemChanged, this, &FileListBox::currentChanged);
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { Q_EMIT fileChosen(item->text()); });
    connect(&m_vigia, &Vigia::cambio, this, [this] {
        vigilar();
        refresh();
    });
}

// Watches the folder, or while it does not exist the nearest folder above it, so that the
// list fills as soon as the folder is made (the font editor makes its font folder).
void FileListBox::vigilar()
{
    QString watched = QDir::cleanPath(QDir(m_folder).absolutePath());
    while (!QFileInfo(watched).isDir()) {
        const QString parent = QFileInfo(watched).path();
        if (parent == watched)
            return;
        watched = parent;
    }
    m_vigia.vigilar({watched});
}

void FileListBox::setFolder(const QString &path, const QStringList &patterns)
{
    m_folder = path;
    m_patterns = patterns;
    vigilar();
    refresh();
}

QStringList FileListBox::fileNames() const
{
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << item(i)->text();
    return names;
}

void FileListBox::refresh()
{
    const QString current = currentItem() ? currentItem()->text() : QString();
    QDir dir(m_folder);
    dir.setNameFilters(m_patterns);
    dir.setFilter(QDir::Files | QDir::Readable | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QStringList names = dir.entryList();
    if (names == fileNames())
        return;
    clear();
    addItems(names);
    const int row = names.indexOf(current);
    if (row >= 0)
        setCurrentRow(row);
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    // A mouse choice is reported by its click; a keyboard choice by the move it makes.
    m_keyDown = true;
    QListWidget::keyPressEvent(event);
    m_keyDown = false;
}

void FileListBox::currentChanged(QListWidgetItem *current)
{
    if (current && m_keyDown)
        Q_EMIT fileChosen(current->text());
}

} // namespace shared
