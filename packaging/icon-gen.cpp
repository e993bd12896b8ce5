// Writes the installed icons: icon-gen SKIN.png REGION.bin OUTDIR SIZE... makes OUTDIR/SIZE.png
// for each size, the same picture the window shows as its icon. Runs at build time, so the
// icons always follow the committed skin.
#include "ui/AppIcon.h"
#include "ui/RegionData.h"

#include <QFile>
#include <QImage>

#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fputs("usage: icon-gen SKIN.png REGION.bin OUTDIR SIZE...\n", stderr);
        return 2;
    }
    const QImage skin(QString::fromLocal8Bit(argv[1]));
    QFile regionFile(QString::fromLocal8Bit(argv[2]));
    if (skin.isNull() || !regionFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "icon-gen: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    const std::optional<ui::RegionData> region = ui::ParseRegionData(regionFile.readAll());
    if (!region) {
        std::fprintf(stderr, "icon-gen: %s holds no window outline\n", argv[2]);
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const QImage icon = ui::DrawAppIcon(skin, region->ToRegion(), size);
        const QString path = outDir + QStringLiteral("/%1.png").arg(size);
        if (icon.isNull() || !icon.save(path, "PNG")) {
            std::fprintf(stderr, "icon-gen: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
