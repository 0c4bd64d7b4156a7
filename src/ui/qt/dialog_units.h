#pragma once
// Dialog units to pixels, as the platform converts them: horizontal units are quarters of the
// dialog font's average character width, vertical units eighths of its character height.
#include <QFont>
#include <QRect>

#include "ui/dialog_template.h"

namespace zv::ui::qt {

class DialogUnits {
  public:
    // Base units of `font`: the average width of the 52 Latin letters (rounded) and the height.
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(const DialogRect& r) const;

  private:
    int baseX_;
    int baseY_;
};

// The dialog font of a template: the family if installed, else the system's sans font.
QFont dialogFont(const FontSpec& spec);

}  // namespace zv::ui::qt
