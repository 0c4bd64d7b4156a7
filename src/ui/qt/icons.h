#pragma once
// The icon resources by name: APP_ICON, STATE_ICON2, ICON_BOOK, ICON_CONFIRM, ICON_CANCEL.
#include <QIcon>
#include <string>

namespace zv::ui::qt {

// The icon that bears `name`, with its drawings for scaled screens; a null icon for an unknown
// name.
QIcon loadIcon(const std::string& name);

}  // namespace zv::ui::qt
