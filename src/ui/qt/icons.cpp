#include "ui/qt/icons.h"

#include <QFile>
#include <QPixmap>

// Resources compiled into a static library must be registered by hand, outside any namespace.
static void registerIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace zv::ui::qt {

QIcon loadIcon(const std::string& name) {
    static const bool registered = (registerIconResources(), true);
    (void)registered;
    const QString path = ":/icons/" + QString::fromStdString(name);
    if (!QFile::exists(path)) return {};
    // Each drawing also comes at twice and three times its size; the icon picks the one that
    // fits the screen's scale, so edges stay sharp at 144 and 192 dpi.
    QIcon icon;
    icon.addPixmap(QPixmap(path));
    for (const char* scale : {"@2x", "@3x"})
        if (QFile::exists(path + scale)) icon.addPixmap(QPixmap(path + scale));
    return icon;
}

}  // namespace zv::ui::qt
