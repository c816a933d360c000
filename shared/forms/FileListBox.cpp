#include "FileListBox.h"

#include <QDir>
#include <QKeyEvent>

namespace shared
{

FileListBox::FileListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentItemChanged, this, &FileListBox::currentChanged);
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { Q_EMIT fileChosen(item->text()); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileListBox::refresh);
}

void FileListBox::setFolder(const QString &path, const QStringList &patterns)
{
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_folder = path;
    m_patterns = patterns;
    if (QFileInfo(path).isDir())
        m_watcher.addPath(path);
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
