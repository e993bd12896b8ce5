#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

namespace ui {

// The skin's resources, compiled into the program. A missing resource gives a null image or
// an empty blob (the window then shows black and stays rectangular).
QImage LoadSkinImage(const QString& resource);
QByteArray LoadSkinBlob(const QString& resource);

// The window's icon, the set itself, at the sizes a task bar asks for (drawn at build time).
QIcon LoadWindowIcon();

} // namespace ui
