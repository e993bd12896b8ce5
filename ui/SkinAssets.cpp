#include "ui/SkinAssets.h"

#include <QFile>

// Resources in a static library must be registered by hand.
static void InitSkinResources()
{
#ifdef REELMOND_HAS_SKIN_RESOURCES
    Q_INIT_RESOURCE(assets);
#endif
}

namespace ui {

namespace {
void EnsureResources()
{
    static const bool done = (InitSkinResources(), true);
    (void)done;
}
} // namespace

QImage LoadSkinImage(const QString& resource)
{
    EnsureResources();
    return QImage(resource);
}

QByteArray LoadSkinBlob(const QString& resource)
{
    EnsureResources();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return { };
    return file.readAll();
}

} // namespace ui
