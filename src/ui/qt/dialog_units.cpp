/*
 * Converts dialog units to pixels from a font's base units, and picks a template's font with a
 * system fallback.
 */
#include "ui/qt/dialog_units.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

namespace zv::ui::qt {

DialogUnits::DialogUnits(const QFont& font) {
    QFontMetrics m(font);
    const int width = m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The width over 26 is twice the average letter width, so this halves it with rounding: 600
    // pixels for 52 letters gives 600/26=23, then (23+1)/2=12.
    baseX_ = (width / 26 + 1) / 2;
    baseY_ = m.height();
}

int DialogUnits::toPixelsX(int units) const {
    // Rounds to the nearest pixel: with baseX 7, 10 units give (70+2)/4=18.
    return (units * baseX_ + 2) / 4;
}
int DialogUnits::toPixelsY(int units) const {
    return (units * baseY_ + 4) / 8;
}

QRect DialogUnits::toPixels(const DialogRect& r) const {
    return QRect(toPixelsX(r.x), toPixelsY(r.y), toPixelsX(r.width), toPixelsY(r.height));
}

QFont dialogFont(const FontSpec& spec) {
    QFont font(QString::fromStdString(spec.family), spec.pointSize);
    font.setBold(spec.bold);
    // A family that is not installed gets the system's general font, keeping the size and
    // boldness.
    if (!QFontDatabase::families().contains(font.family())) {
        // "MS Shell Dlg" and Tahoma are Windows fonts; elsewhere the sans font stands in.
        QFont fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        fallback.setStyleHint(QFont::SansSerif);
        fallback.setPointSize(spec.pointSize);
        fallback.setBold(spec.bold);
        return fallback;
    }
    return font;
}

}  // namespace zv::ui::qt
