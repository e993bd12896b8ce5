/*
 * Reads $HOME as raw bytes and treats an empty value like an unset one.
 */
#include "ui/HomeFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace ui {

std::string HomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    return (home.isEmpty() ? QFile::encodeName(QDir::homePath()) : home).toStdString();
}

} // namespace ui
