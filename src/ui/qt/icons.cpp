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
    return QIcon(QPixmap(path));
}

}  // namespace zv::ui::qt
